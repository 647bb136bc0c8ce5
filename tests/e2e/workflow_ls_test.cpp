// vorn workflow ls against the fake platform: the group, paging, every page,
// rows of both sources, the three output formats and the export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/planted_target.h"
#include "jsonv/json.h"
#include "platform/path_text.h"
#include "support/fake_platform.h"
#include "support/regex_matchers.h"
#include "support/session_fixture.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testsupport::OutputLines;

// The first two paths answer the list itself, for project and public workflows. The last two
// answer the look-ups made for single rows: a price, and the name of the project a copied workflow
// came from.
constexpr const char* kList = "/workflow/api/v1/workflows/";
constexpr const char* kPublic = "/api/publib/vornRes/search";
constexpr const char* kSpec = "/api/billing/vornSpecification/listRecord";
constexpr const char* kProjectDetail = "/api/project/vornProject/getDetailByCode";

// `n` minimal project records w<from>.. (no version, created in the project:
// no price and no origin request).
std::string Records(int from, int n) {
  // The names run from w<from> to w<from+n-1>, so Records(2001, 500) ends with w2500. With n at 0
  // the result is "[]", a valid empty list.
  std::string s = "[";
  for (int i = from; i < from + n; ++i) {
    if (i > from) s += ",";
    s += R"({"name":"w)" + std::to_string(i) + R"("})";
  }
  return s + "]";
}
// `count` is what the server claims to hold and need not match `records`; a count above the rows
// given is what makes a run with -a ask for more pages. `records` is spliced in unquoted, so it
// must already be a JSON array.
std::string ProjectPage(long long count, const std::string& records) {
  return R"({"count":)" + std::to_string(count) + R"(,"workflow_list":)" + records + "}";
}
// The public library wraps its answer in code and data, where the project list puts its count and
// rows at the top level. As above, `total` is independent of the rows passed.
std::string PublicPage(long long total, const std::string& records) {
  return R"({"code":0,"data":{"total":)" + std::to_string(total) + R"(,"records":)" + records + "}}";
}

class WorkflowLs : public ::testing::Test {
 protected:
  // The default session is logged in with project P1 selected. A test that needs another calls
  // Config again before it runs the command.
  void SetUp() override { Config(); }

  void Config(const std::string& project = "P1", bool logged_in = true) {
    std::string extra = "lang: en\nlanguage: en\nhistory_enabled: false\n";
    // An empty project leaves the key out of the configuration altogether, instead of writing it
    // with an empty value.
    if (!project.empty()) extra += "current_project: " + project + "\n";
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .logged_in = logged_in, .extra = extra}));
  }

  void Page(const char* path, std::map<std::string, std::string> query, std::string body, int status = 200) {
    // A rule need name only part of the query: the pages below give offset and page_size, while
    // the command sends the project as well. Rules for one path can thus tell its pages apart.
    fp.AddRule({.method = "GET", .path = path, .query = std::move(query),
                .answers = {fake::Answer::Json(std::move(body), status)}});
  }

  jsonv::Value Json(const testsupport::RunResult& r) {
    auto v = jsonv::Parse(r.out);
    // This has to be EXPECT, since gtest's ASSERT macros need a function returning void. Output
    // that does not parse is reported with its text and becomes a default value, so callers go on
    // from there.
    EXPECT_TRUE(v.has_value()) << r.out << r.err;
    return v ? *v : jsonv::Value();
  }
  static const jsonv::Value& Data(const jsonv::Value& envelope) {
    // The result refers into the envelope passed in, or to this static null when there is no data.
    // A caller that keeps the reference past one statement must hold the envelope in a variable of
    // its own, as the tests below do with `envelope`.
    static const jsonv::Value kNull;
    const jsonv::Value* d = envelope.get("data");
    return d != nullptr ? *d : kNull;
  }

  // A decoded number as its text.
  static std::string Num(const jsonv::Value& data, const char* key) {
    const jsonv::Value* v = data.get(key);
    return v != nullptr && v->is_double() ? v->literal() : "<none>";
  }
  static std::string Q(const fake::LoggedRequest& r, const std::string& key) {
    // A key may occur more than once in a query, hence the list of values; the first one is taken.
    auto it = r.query.find(key);
    return it == r.query.end() || it->second.empty() ? "<none>" : it->second.front();
  }

  // gtest makes a new fixture for each test, so answers and the request log start empty there.
  // Within one test they add up until fp.Reset(). The platform is declared ahead of the
  // environment and so outlives it on destruction.
  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// ---------------------------------------------------------------- the group

TEST_F(WorkflowLs, SchemaNeedsNoProjectLoginOrRequest) {
  // With neither project nor login the run still has to succeed, which shows that the schema is
  // answered ahead of both checks.
  Config("", false);
  auto r = env.Run({"workflow", "ls", "--schema"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"("command": "workflow ls")"));
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(WorkflowLs, GroupHelpVersionAndNoProject) {
  auto help = env.Run({"workflow"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_THAT(help.out, HasSubstr("vorn workflow [command]"));
  EXPECT_THAT(help.out, HasSubstr("  ls              List all workflow tasks\n"));

  auto version = env.Run({"workflow", "ls", "-v"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_THAT(version.out, StartsWith("V"));

  // The login stays and just the project goes, so exit code 2 can come from nothing but the
  // missing project. This follows the help and version runs, which use the default session.
  Config("");
  auto none = env.Run({"workflow", "ls"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.err, StartsWith("Error: No project selected\nbusiness_code: 41102\n"));
  // The log was never reset, so this covers the help, version and failed list runs together.
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(WorkflowLs, ExtraWordsAndAliasStillList) {
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(1, Records(1, 1))));
  // The rule names no query and answers both runs. The words x and y are neither an error nor a
  // filter: the one record still comes back.
  for (const char* word : {"ls", "list"}) {
    auto r = env.Run({"workflow", word, "x", "y", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Data(Json(r)).get("records")->as_array().size(), 1u);
  }
}

// ---------------------------------------------------------------- paging

TEST_F(WorkflowLs, PagingQueries) {
  // Empty lists with a total of 0 give the command no rows to look up and no further page, so the
  // list request is the last one of each run.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(0, "[]")));
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(0, "[]")));
  using Query = std::map<std::string, std::vector<std::string>>;
  struct Case {
    std::vector<std::string> args;
    const char* path;
    // The whole query is compared, so a parameter too many fails as well as one missing. The
    // public list takes page and limit in place of offset and page_size. A name or a user alone
    // goes out as a keyword, with "in" telling the field; both together go out as name and user.
    Query query;
    const char* page;
  };
  // Page 3 at 50 rows starts at offset (3 - 1) * 50 = 100. A size of 0 becomes 20, 500 is cut to
  // 200, and page -3 becomes page 1. The largest 64-bit page would overflow the offset, so the
  // offset stops at the highest multiple of 50 that fits, 184467440737095516 * 50 =
  // 9223372036854775800, and the page shown is the one starting there, 184467440737095517.
  const std::vector<Case> cases = {
      {{"--page", "3", "--page-size", "50"}, kList, {{"offset", {"100"}}, {"page_size", {"50"}}, {"project", {"P1"}}}, "3"},
      {{"--page-size", "0"}, kList, {{"offset", {"0"}}, {"page_size", {"20"}}, {"project", {"P1"}}}, "1"},
      {{"--page-size", "500"}, kList, {{"offset", {"0"}}, {"page_size", {"200"}}, {"project", {"P1"}}}, "1"},
      {{"--page", "-3"}, kList, {{"offset", {"0"}}, {"page_size", {"20"}}, {"project", {"P1"}}}, "1"},
      {{"--page", "9223372036854775807", "--page-size", "50"},
       kList,
       {{"offset", {"9223372036854775800"}}, {"page_size", {"50"}}, {"project", {"P1"}}},
       "184467440737095517"},
      {{"-n", "Hello", "-u", "amy", "-t", "a,b"},
       kList,
       {{"offset", {"0"}}, {"page_size", {"20"}}, {"project", {"P1"}}, {"name", {"Hello"}}, {"user_name", {"amy"}},
        {"workflow_tag", {"a,b"}}},
       "1"},
      {{"-p", "--page", "3", "--page-size", "50"}, kPublic, {{"limit", {"50"}}, {"page", {"3"}}, {"types", {"workflow"}}}, "3"},
      {{"-p", "-n", "Hello"},
       kPublic,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"in", {"name"}}, {"kw", {"Hello"}}},
       "1"},
      {{"-p", "-u", "amy", "-t", "x"},
       kPublic,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"in", {"createdBy"}}, {"kw", {"amy"}},
        {"tags", {"x"}}},
       "1"},
      {{"-p", "-n", "Hello", "-u", "amy"},
       kPublic,
       {{"limit", {"20"}}, {"page", {"1"}}, {"types", {"workflow"}}, {"name", {"Hello"}}, {"user", {"amy"}}},
       "1"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"workflow", "ls", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto reqs = fp.Requests();
    ASSERT_FALSE(reqs.empty());
    // The log grows over the cases, so the last entry belongs to the run just made.
    EXPECT_EQ(reqs.back().path, c.path) << c.args[0];
    EXPECT_EQ(reqs.back().query, c.query) << c.args[0] << " " << c.args.back();
    // The project goes along in this header for the public list too, whose query does not name it.
    EXPECT_EQ(reqs.back().Header("X-Domain-Code"), "P1");
    EXPECT_EQ(Data(Json(r)).get("page")->literal(), c.page) << r.out;
  }
}

// ---------------------------------------------------------------- every page

TEST_F(WorkflowLs, AllPagesStartAtPageOne) {
  // 2,500 rows at 1,000 a page make three requests, the last one bringing 500. With -a the --page
  // 3 given below has no effect: reading starts at offset 0 and the page reported is 1.
  Page(kList, {{"offset", "0"}, {"page_size", "1000"}}, ProjectPage(2500, Records(1, 1000)));
  Page(kList, {{"offset", "1000"}, {"page_size", "1000"}}, ProjectPage(2500, Records(1001, 1000)));
  Page(kList, {{"offset", "2000"}, {"page_size", "1000"}}, ProjectPage(2500, Records(2001, 500)));
  auto r = env.Run({"workflow", "ls", "-a", "--page", "3", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> offsets;
  for (const auto& q : fp.Requests(kList)) offsets.push_back(Q(q, "offset"));
  EXPECT_EQ(offsets, (std::vector<std::string>{"0", "1000", "2000"}));
  const jsonv::Value envelope = Json(r);
  const jsonv::Value& d = Data(envelope);
  ASSERT_EQ(d.get("records")->as_array().size(), 2500u);
  // The last name shows that the pages were joined in order; the size alone would not.
  EXPECT_EQ(d.get("records")->as_array()[2499].get("name")->as_string(), "w2500");
  EXPECT_EQ(Num(d, "page"), "1");
  EXPECT_EQ(Num(d, "page_size"), "1000");
  EXPECT_EQ(Num(d, "total"), "2500");

  auto table = env.Run({"workflow", "ls", "-a"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  auto lines = OutputLines(table.out);
  // Three lines of head (border, titles, border), the rows, the closing border and the paging
  // line.
  EXPECT_EQ(lines.size(), 3u + 2500u + 1u + 1u);
  EXPECT_EQ(lines.back(), "共 2500 条，第 1/3 页，使用 --page 2 查看下一页");
}

TEST_F(WorkflowLs, AllPublicPages) {
  // Each page holds a single record although the total says 2,500. The number of pages therefore
  // follows from the total, 2500 / 1000 rounded up to 3, and not from the rows received, and the
  // result has 3 rows.
  std::string pub = R"([{"name":"p"}])";
  Page(kPublic, {{"page", "1"}, {"limit", "1000"}}, PublicPage(2500, pub));
  Page(kPublic, {{"page", "2"}, {"limit", "1000"}}, PublicPage(2500, pub));
  Page(kPublic, {{"page", "3"}, {"limit", "1000"}}, PublicPage(2500, pub));
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"workflow", "ls", "-p", "-a", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests(kPublic).size(), 3u);
  EXPECT_EQ(Data(Json(r)).get("records")->as_array().size(), 3u);
}

TEST_F(WorkflowLs, AllToFile) {
  // An export reads 2,000 rows a page, twice what -a asks for when printing, so 2,500 rows take
  // two requests.
  Page(kList, {{"offset", "0"}, {"page_size", "2000"}}, ProjectPage(2500, Records(1, 2000)));
  Page(kList, {{"offset", "2000"}, {"page_size", "2000"}}, ProjectPage(2500, Records(2001, 500)));
  const std::string path = (env.home() / "list.tsv").string();
  auto r = env.Run({"workflow", "ls", "-a", "--file", path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "已导出 2500 条记录到 " + path + "\n");
  EXPECT_EQ(fp.Requests(kList).size(), 2u);
  auto lines = OutputLines(testsupport::ReadFile(path));
  // One line of titles and 2,500 rows, which puts the last record at index 2500. A record without
  // a version has an empty price, not "free".
  ASSERT_EQ(lines.size(), 2501u);
  EXPECT_EQ(lines[0], "流程名称\t创建人\t创建时间\t来源\t标签\t价格\t描述");
  EXPECT_EQ(lines[2500], "w2500\t\t\t项目内创建\t\t\t");

  // The file from the run before is still at this path, so this also covers writing over an
  // existing regular file.
  auto j = env.Run({"workflow", "ls", "-a", "--file", path, "--output", "json"});
  ASSERT_EQ(j.exit_code, 0) << j.err;
  jsonv::Value envelope = Json(j);
  EXPECT_EQ(envelope.get("message")->as_string(), "已导出 2500 条记录到 " + path);
  EXPECT_EQ(Data(envelope).get("file")->as_string(), path);
  EXPECT_EQ(Num(Data(envelope), "total"), "2500");
  // Just file and total: the exported records are not repeated in the answer.
  EXPECT_EQ(Data(envelope).as_object().size(), 2u);
}

TEST_F(WorkflowLs, OnePageExportAndCompleteFirstAnswer) {
  // The page has 20 rows of 137. The message counts the rows written, 20, while the data's total
  // keeps the server's 137; the file has 21 lines with its titles.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(137, Records(1, 20))));
  // A name in other letters than ASCII is written as it is.
  const std::string path = platform::PathText(env.home() / platform::Utf8Path("流程 列表.tsv"));
  auto r = env.Run({"workflow", "ls", "--file", path, "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Json(r).get("message")->as_string(), "已导出 20 条记录到 " + path);
  EXPECT_EQ(Num(Data(Json(r)), "total"), "137");
  EXPECT_EQ(OutputLines(testsupport::ReadFile(platform::Utf8Path(path))).size(), 21u);

  fp.Reset();
  // The count equals the rows of the first answer, so nothing is left to ask for. The rule would
  // answer any further page as well, so only the number of requests can show one.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(3, Records(1, 3))));
  auto all = env.Run({"workflow", "ls", "-a", "--output", "json"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(fp.Requests().size(), 1u);
}

TEST_F(WorkflowLs, FailedPageEndsWithNothingPrinted) {
  struct Case {
    bool is_public;
    const char* message;
    const char* code;
  } cases[] = {{false, "Error: Workflow list query failed: ", "business_code: 30001\n"},
               {true, "Error: Public library workflow query failed: ", "business_code: 30103\n"}};
  for (const auto& c : cases) {
    fp.Reset();
    const char* path = c.is_public ? kPublic : kList;
    const char* key = c.is_public ? "page" : "offset";
    // A project page is a full 1,000 records, a public one a single record; both claim 2,500 in
    // total, so three pages are due either way.
    auto page = [&](int from) {
      return c.is_public ? PublicPage(2500, Records(from, 1)) : ProjectPage(2500, Records(from, 1000));
    };
    Page(path, {{key, c.is_public ? "1" : "0"}}, page(1));
    Page(path, {{key, c.is_public ? "2" : "1000"}}, page(1001));
    // Two good pages come before the failing one. Had the rows been printed as they arrived,
    // standard output would not be empty below.
    Page(path, {{key, c.is_public ? "3" : "2000"}}, R"({"code":500,"msg":"boom"})", 500);
    std::vector<std::string> args = {"workflow", "ls", "-a"};
    if (c.is_public) args.push_back("-p");
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith(c.message));
    EXPECT_THAT(r.err, HasSubstr(c.code));
    // The third page is asked once: this failure is not retried.
    EXPECT_EQ(fp.Requests(path).size(), 3u);
  }
}

// ---------------------------------------------------------------- rows

TEST_F(WorkflowLs, ProjectRows) {
  // One record for each case. Both forms of time, the ISO text and the milliseconds 1709622489000,
  // are 07:08:09 UTC and show as 15:08:09, eight hours on, without the fraction or leading zeros
  // in month and day. The billing type comes as a number in w3 and as a string in w4, and both
  // must be read alike.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(7, R"([
    {"id":"w1","name":"Alpha","user_name":"amy","create_at":"2024-03-05T07:08:09.123456",
     "version_list":[{"official_workflow":"yes","workflow_tag":"rna","billing_type":"","description":"first"}]},
    {"id":"w2","name":"Beta","origin_type":"public","is_edit":"0","origin_id":"src2",
     "version_list":[{"billing_type":"0"}]},
    {"id":"w3","name":"Gamma","origin_type":"copy","origin_project":"PX","is_edit":"1",
     "version_list":[{"billing_type":40102}]},
    {"id":"w4","name":"Delta","origin_type":"copy","origin_project":"PX","is_edit":"0","origin_id":"w3",
     "version_list":[{"billing_type":"40102"}]},
    {"id":"w5","name":"Eps","origin_type":"copy","origin_project":"PX",
     "version_list":[{"billing_type":"40101","description":"sub"}]},
    {"id":"w6","name":"Zeta","create_at":"1709622489000","version_list":[]},
    {"id":"w7","name":"Eta","origin_type":"other"}])")));
  // Gamma has is_edit 1 and is priced under its own id, w3. Delta has is_edit 0 and is priced
  // under its origin_id, also w3, so this one answer serves both rows.
  fp.AddRule({.method = "GET", .path = kSpec, .query = {{"detail.tags", "w3"}},
              .answers = {fake::Answer::Json(R"({"code":0,"data":[{"price":"12.50"}]})")}});
  fp.AddRule({.method = "GET", .path = kSpec, .query = {{"detail.tags", "w5"}},
              .answers = {fake::Answer::Json(R"({"code":0,"data":[{"price":"0.0"}]})")}});
  // The second answer is a trap: if PX were asked again after the failure, "Proj X" would show up
  // in Delta or Eps.
  fp.OnSequence("GET", kProjectDetail,
                {fake::Answer::Json(R"({"code":1,"msg":"down"})", 500),
                 fake::Answer::Json(R"({"code":0,"data":{"name":"Proj X"}})")});
  auto r = env.Run({"workflow", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;

  struct Row {
    const char* name;
    const char* official_tag;
    const char* creator;
    const char* created_at;
    const char* origin;
    const char* tags;
    const char* price;
    const char* description;
  };
  // An empty billing type, "0" and a price of zero all read "free", while a workflow without any
  // version has an empty price. No origin type means created in the project; an unknown one, as in
  // Eta, leaves the cell empty.
  const Row want[] = {
      {"Alpha", "VORN", "amy", "2024-3-5 15:08:09", "项目内创建", "rna", "free", "first"},
      {"Beta", "", "", "", "公共库", "", "free", ""},
      {"Gamma", "", "", "", "", "", "12.50", ""},          // the first name look-up fails
      {"Delta", "", "", "", "", "", "12.50", ""},          // priced under w3 again; PX not asked again
      {"Eps", "", "", "", "", "", "free", "sub"},          // "0.0" is free
      {"Zeta", "", "", "2024-3-5 15:08:09", "项目内创建", "", "", ""},
      {"Eta", "", "", "", "", "", "", ""},
  };
  const jsonv::Value envelope = Json(r);
  const jsonv::Array& rows = Data(envelope).get("records")->as_array();
  ASSERT_EQ(rows.size(), std::size(want));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& w = want[i];
    std::vector<std::string> got, expected = {w.name, w.official_tag, w.creator, w.created_at,
                                              w.origin, w.tags, w.price, w.description};
    // Values are taken in the order of the output, so the fields of Row must keep that order; a
    // member added to the output fails here as well.
    for (const auto& m : rows[i].as_object().members()) got.push_back(m.second.as_string());
    EXPECT_EQ(got, expected) << w.name;
  }
  // The comparison above looks at values alone; this one fixes the key names, their order and the
  // indentation.
  EXPECT_THAT(r.out, HasSubstr(R"("name": "Alpha",
        "official_tag": "VORN",
        "creator": "amy",
        "created_at": "2024-3-5 15:08:09",
        "origin": "项目内创建",
        "tags": "rna",
        "price": "free",
        "description": "first")"));

  auto prices = fp.Requests(kSpec);
  // Three rows have a price to look up but two requests suffice, as Gamma and Delta share w3. The
  // discount is asked for with type 40101 and not with 40102.
  ASSERT_EQ(prices.size(), 2u);
  EXPECT_EQ(Q(prices[0], "supportedTypes"), "40102");
  EXPECT_EQ(Q(prices[0], "needDiscountInfo"), "false");
  EXPECT_EQ(Q(prices[0], "vendor"), "aliyun");
  EXPECT_EQ(Q(prices[1], "supportedTypes"), "40101");
  EXPECT_EQ(Q(prices[1], "needDiscountInfo"), "true");
  auto details = fp.Requests(kProjectDetail);
  ASSERT_EQ(details.size(), 1u);
  EXPECT_EQ(Q(details[0], "code"), "PX");
}

// A look-up that failed is not asked again, and once one of a kind fails
// with a time-out after its retries (10609: three requests), that kind is
// asked no more; their cells stay empty. A kind that works goes on.
TEST_F(WorkflowLs, FailedLookUpsAreNotAskedAgain) {
  struct Case {
    const char* name;
    int rows;
    // Row i's origin project code and the id it is priced under ("": none,
    // and free).
    std::string (*origin)(int i);
    std::string (*priced)(int i);
    fake::Answer detail;
    fake::Answer price;
    size_t want_details;
    size_t want_prices;
    const char* want_origin;
    const char* want_price;
  };
  // The time-out is told by the code 10609 in the body and is retried, whereas `failed` is an HTTP
  // 500 with another code and is asked once.
  const auto timed_out = fake::Answer::Json(R"({"code":10609,"msg":"slow"})");
  const auto failed = fake::Answer::Json(R"({"code":1,"msg":"down"})", 500);
  const auto named = fake::Answer::Json(R"({"code":0,"data":{"name":"Proj"}})");
  const auto priced = fake::Answer::Json(R"({"code":0,"data":[{"price":"2.5"}]})");
  // These lambdas capture nothing, so they convert to the function pointers in Case. Their return
  // type has to be exactly std::string for that, which is why no bare literal is returned.
  auto none = [](int) { return std::string(); };
  auto one = [](int) { return std::string("PX"); };
  auto each = [](int i) { return "P" + std::to_string(i); };
  // Rows 0 to 9 give P0, P0, P1, P1 and so on to P4: five different keys, each used twice. Five
  // requests for ten rows show that a failure is remembered by key.
  auto pairs = [](int i) { return "P" + std::to_string(i / 2); };
  // Three requests for 1,000 different origins are the tries of the first one alone; giving up key
  // by key would take 3,000. The two mixed cases use ten different keys of each kind, so the
  // working kind makes ten requests while the other stops at three.
  const Case cases[] = {
      {"one origin timed out", 1000, one, none, timed_out, priced, 3, 0, "", "free"},
      {"1,000 origins, the first timed out", 1000, each, none, timed_out, priced, 3, 0, "", "free"},
      {"1,000 prices, the first timed out", 1000, none, each, named, timed_out, 0, 3, "", ""},
      {"prices timed out, origins go on", 10, each, each, named, timed_out, 10, 3, "Proj", ""},
      {"origins timed out, prices go on", 10, each, each, timed_out, priced, 3, 10, "", "2.5"},
      {"failures of another kind, each asked once", 10, pairs, pairs, failed, failed, 5, 5, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fp.Reset();
    std::string records = "[";
    for (int i = 0; i < c.rows; ++i) {
      const std::string origin = c.origin(i), id = c.priced(i);
      if (i) records += ",";
      // is_edit "0" makes the row priced under origin_id, the id the case picks. An empty id goes
      // with billing type "0", which is free without a look-up, and an empty origin project is not
      // looked up either.
      records += R"({"name":"n","origin_type":"copy","is_edit":"0","origin_project":")" + origin +
                 R"(","origin_id":")" + id + R"(","version_list":[{"billing_type":")" + (id.empty() ? "0" : "40102") +
                 R"("}]})";
    }
    fp.On("GET", kList, fake::Answer::Json(ProjectPage(c.rows, records + "]")));
    fp.On("GET", kProjectDetail, c.detail);
    fp.On("GET", kSpec, c.price);
    auto r = env.Run({"workflow", "ls", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(fp.Requests(kProjectDetail).size(), c.want_details);
    EXPECT_EQ(fp.Requests(kSpec).size(), c.want_prices);
    const jsonv::Value envelope = Json(r);
    const jsonv::Array& rows = Data(envelope).get("records")->as_array();
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows));
    // Differing rows are counted, so a fault shared by 1,000 rows gives one message with the first
    // row as a sample.
    size_t other = 0;  // rows showing anything else
    for (const jsonv::Value& row : rows) {
      if (row.get("origin")->as_string() != c.want_origin || row.get("price")->as_string() != c.want_price) ++other;
    }
    EXPECT_EQ(other, 0u) << jsonv::Write(rows.front());
  }
}

TEST_F(WorkflowLs, PublicRows) {
  // In a tag list the empty entry and the number are dropped, so ["a","",3,"b"] becomes "a,b";
  // tags that are a plain string give an empty cell. isSto is tested as the string "1" and as the
  // number 0.
  fp.On("GET", kPublic, fake::Answer::Json(PublicPage(2, R"([
    {"name":"Pub","isSto":"1","createdBy":"bob","resCreatedAt":"1709622489000","srcProjectId":"PS",
     "originalPrice":"0.00","tags":["a","",3,"b"],"intro":"about"},
    {"name":"Paid","isSto":0,"originalPrice":"12.5","tags":"a,b"}])")));
  auto r = env.Run({"workflow", "ls", "-p", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value envelope = Json(r);
  const jsonv::Array& rows = Data(envelope).get("records")->as_array();
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> first, second;
  for (const auto& m : rows[0].as_object().members()) first.push_back(m.second.as_string());
  for (const auto& m : rows[1].as_object().members()) second.push_back(m.second.as_string());
  EXPECT_EQ(first, (std::vector<std::string>{"Pub", "VORN", "bob", "2024-3-5 15:08:09", "PS", "a,b", "free", "about"}));
  EXPECT_EQ(second, (std::vector<std::string>{"Paid", "", "", "", "", "", "12.5", ""}));
  // The source project is shown by its code PS and the price comes with the record, so no look-up
  // follows the list.
  EXPECT_EQ(fp.Requests().size(), 1u);
}

// ---------------------------------------------------------------- formats

TEST_F(WorkflowLs, TableAndNdjson) {
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(0, "[]")));
  auto empty = env.Run({"workflow", "ls"});
  ASSERT_EQ(empty.exit_code, 0) << empty.err;
  // An empty list is a success with a line of its own in place of a table, and JSON still carries
  // an empty array.
  EXPECT_EQ(empty.out, "暂无数据\n");
  auto empty_json = env.Run({"workflow", "ls", "--output", "json"});
  EXPECT_THAT(empty_json.out, HasSubstr(R"("records": [],)"));

  fp.Reset();
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(45, R"([
    {"name":"Alpha","user_name":"amy","version_list":[{"official_workflow":"yes","description":"d"}]},
    {"name":"Beta"}])")));
  auto table = env.Run({"workflow", "ls"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  auto lines = OutputLines(table.out);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_THAT(lines[1], testsupport::MatchesRegex(
                            "\\|流程名称 +\\|创建人 +\\|创建时间 +\\|来源 +\\|标签 +\\|价格 +\\|描述 +\\|"));
  // The official tag is joined to the name inside one cell, so the column is as wide as "Alpha
  // VORN" and Beta is padded to match. In ndjson the tag stays a member of its own.
  EXPECT_THAT(lines[3], StartsWith("|Alpha VORN |amy "));
  EXPECT_THAT(lines[4], StartsWith("|Beta       |    "));
  // 45 rows at the default 20 a page make 3 pages.
  EXPECT_EQ(lines[6], "共 45 条，第 1/3 页，使用 --page 2 查看下一页");

  auto nd = env.Run({"workflow", "ls", "--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  lines = OutputLines(nd.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_THAT(lines[0], HasSubstr(R"("data":{"name":"Alpha","official_tag":"VORN","creator":"amy",)"));
  EXPECT_THAT(lines[1], HasSubstr(R"("data":{"name":"Beta",)"));
  // The closing line counts the two rows printed, not the 45 the server reports.
  EXPECT_EQ(lines[2], R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");
}

// ---------------------------------------------------------------- export

TEST_F(WorkflowLs, ExportCellsStayOnOneLine) {
  // The raw string needs its own delimiter J because the text contains a parenthesis followed by a
  // quote, after SUM(A1, which would end a plain one.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(1, R"J([
    {"name":"a\tb","user_name":"=SUM(A1)",
     "version_list":[{"workflow_tag":"-t@x","description":"line1\r\nline2\nend","official_workflow":"yes"}]}])J")));
  const std::string path = (env.home() / "cells.tsv").string();
  auto r = env.Run({"workflow", "ls", "--file", path});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each tab, carriage return and line feed becomes one space, so "\r\n" leaves two and "\n" one.
  // That keeps a record on one line with its seven columns. A version without a billing type
  // counts as free.
  EXPECT_EQ(testsupport::ReadFile(path), std::string("流程名称\t创建人\t创建时间\t来源\t标签\t价格\t描述\n") +
                                            "a b VORN\t=SUM(A1)\t\t项目内创建\t-t@x\tfree\tline1  line2 end\n");
}

TEST_F(WorkflowLs, ExportFailures) {
  // The list itself succeeds, so the failures below come from the export path alone, though they
  // are reported under the list's own heading and code.
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(1, Records(1, 1))));
  const std::string missing = (env.home() / "no-such-dir" / "x.tsv").string();
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {
      {missing, "写入文件失败: open " + missing + ": no such file or directory"},
      // A device is refused as it stands, before anything is written.
#ifdef _WIN32
      {"NUL", "写入文件失败: NUL is not a regular file"},
      {"nul.txt", "写入文件失败: nul.txt is not a regular file"},
#else
      {"/dev/full", "写入文件失败: /dev/full is not a regular file"},
#endif
  };
  for (const auto& c : cases) {
    auto r = env.Run({"workflow", "ls", "--file", c.path});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("Error: Workflow list query failed: " + c.error + "\nbusiness_code: 30001\n"));

    auto j = env.Run({"workflow", "ls", "--file", c.path, "--output", "json"});
    EXPECT_EQ(j.exit_code, 1);
    std::string quoted = c.error;  // as a JSON string holds it (Windows paths have backslashes)
    // A backslash is put in front of each one found, and the search then moves on by two, past the
    // pair. Moving by less would find the same backslash again without end: a\b becomes a\\b, and
    // the search resumes at b.
    for (size_t at = 0; (at = quoted.find('\\', at)) != std::string::npos; at += 2) quoted.insert(at, 1, '\\');
    EXPECT_THAT(j.out, HasSubstr(R"("error": ")" + quoted + "\""));
    EXPECT_THAT(j.out, testing::Not(HasSubstr("已导出")));
  }
}

// A link or a FIFO at the export path is refused: nothing is written
// through the link, the FIFO never blocks.
TEST_F(WorkflowLs, ExportToAPlantedPathIsRefused) {
  fp.On("GET", kList, fake::Answer::Json(ProjectPage(1, Records(1, 1))));
  for (const auto& c : plantedtest::kPlantCases) {
    SCOPED_TRACE(c.name);
    const auto at = env.home() / "list.tsv";
    const auto victim = env.home() / "victim";
    plantedtest::PlantAt(c.plant, at, victim);
    // Opening a FIFO for writing blocks while nobody reads it, so the run has a time limit. The
    // time-out is asserted first, which tells a hang from a wrong refusal.
    auto r = env.Run({"workflow", "ls", "--file", at.string()}, "", testsupport::kRunLimit);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, StartsWith("Error: Workflow list query failed: 写入文件失败: " +
                                  plantedtest::Refusal(c.plant, at.string()) + "\nbusiness_code: 30001\n"));
    // The message alone would not show that nothing was written, so what was planted is checked
    // after the run.
    plantedtest::ExpectUntouched(c.plant, at, victim);
  }
}

}  // namespace
