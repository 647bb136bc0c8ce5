// vorn table ls / find / info against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "jsonv/json.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

// Tests the table commands end to end: a test registers canned answers on `fp`, runs a command
// line through `env`, then checks output, exit code and the requests `fp` logged. The session
// config points at `fp`, so it is written before the first run, and answers are registered before
// the run that needs them. ls and find merge two lists and page through the result themselves.
// info looks up one exact name in the same lists, then asks for that id's columns and a page of
// its records, leaving the paging to the server.
constexpr const char* kUserList = "/api/data/vornExcel/excelList/cli";
constexpr const char* kInnerList = "/api/data/vornExcel/excelListInner";
// Answered as a GET with the column definitions; the content path below takes a POST whose body
// carries the table's id.
constexpr const char* kSingle = "/api/data/vornExcel/excelSingle";
constexpr const char* kContent = "/api/data/vornExcel/contentPage";

// `data` is pasted in as raw JSON, so it must be a complete JSON value; "null" works too.
std::string Ok(const std::string& data) { return R"({"code":0,"msg":"ok","data":)" + data + "}"; }

class TableE2E : public ::testing::Test {
 protected:
  void SetUp() override { Login(); }

  // An empty `project` leaves current_project out of the config, which is how a test gets a
  // logged-in session without a project.
  void Login(const std::string& project = "P1") {
    std::string extra = "history_enabled: false\n";
    if (!project.empty()) extra += "current_project: " + project + "\n";
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = extra}));
  }

  // Takes just the `data` values; Ok() puts the success envelope around both. A run of ls asks for
  // the two paths, so both need an answer even when one list is empty.
  void Lists(const std::string& user, const std::string& inner) {
    fp.On("GET", kUserList, fake::Answer::Json(Ok(user)));
    fp.On("GET", kInnerList, fake::Answer::Json(Ok(inner)));
  }

  // Returns a value, so it cannot use ASSERT_, which needs a void function. Text that does not
  // parse is recorded as a failure and a default Value is returned.
  jsonv::Value Json(const std::string& out) {
    auto v = jsonv::Parse(out);
    EXPECT_TRUE(v.has_value()) << out;
    return v ? *v : jsonv::Value();
  }

  // Missing or non-array `data` gives an empty vector, so the caller's comparison with the
  // expected names reports it. Rows are expected to have a "name".
  std::vector<std::string> DataNames(const jsonv::Value& env_json) {
    std::vector<std::string> out;
    const jsonv::Value* d = env_json.get("data");
    if (d == nullptr || !d->is_array()) return out;
    for (const auto& row : d->as_array()) out.push_back(row.get("name")->as_string());
    return out;
  }

  // A final newline adds no empty last element, but empty lines in between are kept: "a\n\nb\n"
  // gives "a", "", "b". The line counts in the tests rely on this.
  std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < s.size()) {
      size_t nl = s.find('\n', start);
      // Text without a final newline still yields its last line; `start` then moves past the end
      // and the loop stops.
      if (nl == std::string::npos) nl = s.size();
      out.push_back(s.substr(start, nl - start));
      start = nl + 1;
    }
    return out;
  }

  // The NDJSON error line carries the details and the exit code, not the CLI code.
  ::testing::AssertionResult ExpectCodeIn(const std::string& format, const std::string& all, int code) {
    // For ndjson this passes without looking, so callers also check the exit code and the detail
    // text. For the other formats the digits of the code may stand anywhere in the text.
    if (format == "ndjson" || all.find(std::to_string(code)) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no " << code << " in " << format << " output";
  }

  // Walks the whole log and keeps the latest match, since requests of earlier runs in the same
  // test are still there. If nothing matches, a default request comes back and the caller's checks
  // on its query fail.
  fake::LoggedRequest Last(const std::string& path) {
    fake::LoggedRequest last;
    for (const auto& r : fp.Requests())
      if (r.path == path) last = r;
    return last;
  }

  // GoogleTest builds a new fixture for each test, so answers, logged requests and config do not
  // carry over from one test to the next, though they do between runs inside a test.
  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// ---------------------------------------------------------------- ls / find

TEST_F(TableE2E, ListSendsBothRequestsFlattensAndMerges) {
  // Five of the ten entries, children included, survive. Dropped are the null, the row with empty
  // id and name, the inner row repeating id 7, the string "junk" and the second "noid" without an
  // id. The child of "group" comes out as a row right after its parent.
  Lists(R"([{"id":"7","name":"user_a","createBy":"amy","createTime":"2024-05-01"},
            null,
            {"name":"noid","createdBy":"bob","createdAt":"2024-04-01"},
            {"id":"","name":""}])",
        R"([{"id":"7","name":"inner_same_id"},
            {"id":"g","name":"group","children":[{"id":"c1","name":"child1"},"junk",{"name":"noid"}]},
            {"id":1234567,"name":"numeric","createTime":1700000000000}])");
  // Stray words after the subcommand do not stop the command or change its requests.
  auto r = env.Run({"table", "ls", "extra", "words", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  jsonv::Value out = Json(r.out);
  EXPECT_EQ(DataNames(out), (std::vector<std::string>{"user_a", "noid", "group", "child1", "numeric"}));
  EXPECT_EQ(out.get("metadata")->get("total")->number(), 5);
  // A numeric createTime is not turned into a date: 1700000000000 is written in short floating
  // form, as a string.
  EXPECT_NE(r.out.find(R"("create_date": "1.7e+12")"), std::string::npos) << r.out;
  // This row has createdBy and createdAt instead of createBy and createTime; both spellings must
  // fill the same output fields.
  EXPECT_NE(r.out.find(R"("name": "noid",
      "creator": "bob",
      "create_date": "2024-04-01")"),
            std::string::npos)
      << r.out;

  // The order matters for the merge: the user list comes first, so its row wins when an id is in
  // both lists.
  ASSERT_EQ(fp.Requests().size(), 2u);
  auto user = fp.Requests()[0];
  EXPECT_EQ(user.path, kUserList);
  EXPECT_EQ(user.query["projectId"], std::vector<std::string>{"P1"});
  EXPECT_EQ(user.query["type"], std::vector<std::string>{"0"});
  EXPECT_EQ(user.query["sorts"], std::vector<std::string>{R"([["ct","desc"]])"});
  // Without -n the parameter is left out, not sent empty.
  EXPECT_EQ(user.query.count("name"), 0u);
  EXPECT_EQ(user.Header("X-Domain-Code"), "P1");
  EXPECT_EQ(user.Header("X-Domain-Type"), "21");
  auto inner = fp.Requests()[1];
  EXPECT_EQ(inner.path, kInnerList);
  // The inner list gets the project as its sole query parameter and again in a projectId header,
  // where the user list has X-Domain-Code.
  EXPECT_EQ(inner.query.size(), 1u);
  EXPECT_EQ(inner.query["projectId"], std::vector<std::string>{"P1"});
  EXPECT_EQ(inner.Header("projectId"), "P1");
}

TEST_F(TableE2E, NameFilters) {
  // The fake returns these five rows whatever name it is asked for, so the expected names show the
  // filtering done by the command itself.
  Lists(R"([{"id":"1","name":"SAMPLE_1"},{"id":"2","name":"my_sample"},{"id":"3","name":"sam*x"},
            {"id":"4","name":"other"},{"id":"5","name":"aXXb"}])",
        "[]");
  struct Case {
    std::vector<std::string> args;
    // The `name` parameter expected in the user list request, after wildcards at the ends are
    // stripped.
    const char* server_name;  // "" for none
    std::vector<std::string> names;
  };
  // Case is ignored throughout. ls strips wildcards at the ends and looks for the rest anywhere in
  // the name; one in the middle is literal, so "sam*x" finds just that name. find matches a
  // pattern against the whole name: "sam*" leaves out my_sample, and "*sample" leaves out
  // SAMPLE_1. Without a wildcard find also looks anywhere in the name. For find, "a*b" has its
  // wildcard in the middle, so no name is sent and the match is made locally.
  const std::vector<Case> cases = {
      {{"table", "ls", "-n", "*sam?"}, "sam", {"SAMPLE_1", "my_sample", "sam*x"}},
      {{"table", "ls", "-n", "*"}, "", {"SAMPLE_1", "my_sample", "sam*x", "other", "aXXb"}},
      {{"table", "ls", "-n", "sam*x"}, "sam*x", {"sam*x"}},
      {{"table", "find", "-n", "sample"}, "sample", {"SAMPLE_1", "my_sample"}},
      {{"table", "find", "-n", "sam*"}, "sam", {"SAMPLE_1", "sam*x"}},
      {{"table", "find", "-n", "*sample"}, "sample", {"my_sample"}},
      {{"table", "find", "-n", "*"}, "", {"SAMPLE_1", "my_sample", "sam*x", "other", "aXXb"}},
      {{"table", "find", "-n", "a*b"}, "", {"aXXb"}},
      {{"table", "find", "-n", "?ther"}, "ther", {"other"}},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(DataNames(Json(r.out)), c.names) << args[1] << " " << args[3];
    // The log grows from case to case, so the latest request is the one that belongs to this run.
    auto q = Last(kUserList).query;
    if (*c.server_name == '\0') {
      EXPECT_EQ(q.count("name"), 0u) << args[3];
    } else {
      EXPECT_EQ(q["name"], std::vector<std::string>{c.server_name}) << args[3];
    }
  }
}

// Builds tables t1 to tn with ids "1" to "n". They have no create time, which the output shows as
// "-".
std::string ManyTables(int n) {
  std::string s = "[";
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += ",";
    s += R"({"id":")" + std::to_string(i) + R"(","name":"t)" + std::to_string(i) + R"(","createBy":"u"})";
  }
  return s + "]";
}

TEST_F(TableE2E, PagingInTableJsonAndNdjson) {
  // With the default page size of 20, 45 tables make three pages of 20, 20 and 5.
  Lists(ManyTables(45), "[]");
  auto p1 = env.Run({"table", "ls"});
  ASSERT_EQ(p1.exit_code, 0) << p1.err;
  auto lines = Lines(p1.out);
  // Border, header and border, then 20 rows, the closing border and the paging line. Row one is
  // therefore lines[3].
  ASSERT_EQ(lines.size(), 3u + 20u + 1u + 1u);
  EXPECT_EQ(lines[1], "|NAME |CREATOR |CREATE TIME |");
  EXPECT_EQ(lines[3], "|t1   |u       |-           |");
  EXPECT_EQ(lines.back(), "共 45 条，第 1/3 页，使用 --page 2 查看下一页");

  auto p3 = env.Run({"table", "ls", "--page", "3"});
  lines = Lines(p3.out);
  // The last page has the 5 remaining rows, and its paging line no longer points to a next page.
  ASSERT_EQ(lines.size(), 3u + 5u + 1u + 1u);
  EXPECT_EQ(lines.back(), "共 45 条，第 3/3 页");

  // Page 0 is raised to 1 and a size of 500 is cut to 200, so all 45 rows fit on one page.
  auto sized = env.Run({"table", "ls", "--page", "0", "--page-size", "500", "--output", "json"});
  jsonv::Value j = Json(sized.out);
  EXPECT_EQ(j.get("data")->as_array().size(), 45u);
  EXPECT_EQ(j.get("metadata")->get("page")->number(), 1);
  EXPECT_EQ(j.get("metadata")->get("page_size")->number(), 200);

  // A negative size falls back to the default of 20 and is not raised to 1.
  auto neg = env.Run({"table", "ls", "--page-size", "-4", "--output", "json"});
  EXPECT_EQ(Json(neg.out).get("metadata")->get("page_size")->number(), 20);

  // The largest signed 64-bit value: an offset worked out as (page - 1) * 20 would not fit in that
  // type. The run must still succeed with an empty page, the true total and the page number as
  // given.
  const std::string huge = "9223372036854775807";
  auto far = env.Run({"table", "ls", "--page", huge, "--output", "json"});
  ASSERT_EQ(far.exit_code, 0) << far.err;
  EXPECT_NE(far.out.find(R"("data": [])"), std::string::npos) << far.out;
  EXPECT_NE(far.out.find(R"("total": 45)"), std::string::npos) << far.out;
  EXPECT_NE(far.out.find(R"("page": )" + huge), std::string::npos) << far.out;
  auto far_table = env.Run({"table", "ls", "--page", huge});
  EXPECT_EQ(far_table.out, "(no table data)\n");

  auto nd = env.Run({"table", "ls", "--page", "3", "--output", "ndjson"});
  lines = Lines(nd.out);
  // Rows 41 to 45 and the end line. In the summary `success` counts the rows of this page, `total`
  // those of all pages.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_NE(lines[0].find(R"("data":{"create_date":"-","creator":"u","name":"t41"})"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[5], R"({"status":"end","summary":{"failed":0,"success":5,"total":45}})");
}

TEST_F(TableE2E, EmptyForms) {
  // A null list counts as empty, unlike an object or a string in its place, which is a decoding
  // failure.
  Lists("null", "[]");
  auto t = env.Run({"table", "ls"});
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_EQ(t.out, "(no table data)\n");

  auto j = env.Run({"table", "find", "--output", "json"});
  jsonv::Value v = Json(j.out);
  EXPECT_TRUE(v.get("data")->is_array());
  EXPECT_TRUE(v.get("data")->as_array().empty());
  EXPECT_EQ(v.get("metadata")->get("page")->number(), 1);
  EXPECT_EQ(v.get("metadata")->get("page_size")->number(), 20);
  // The JSON metadata has no total when there are no rows, while the NDJSON summary below does
  // write 0.
  EXPECT_EQ(v.get("metadata")->get("total"), nullptr);

  auto nd = env.Run({"table", "ls", "--output", "ndjson"});
  EXPECT_EQ(nd.out, "{\"status\":\"end\",\"summary\":{\"failed\":0,\"success\":0,\"total\":0}}\n");
}

TEST_F(TableE2E, ListFailures) {
  struct Case {
    const char* user;
    const char* inner;
    int code;
    int exit;
    const char* detail;
  };
  // These are whole response bodies because the last one needs a code of its own. Data of the
  // wrong type gives 11201 and exit code 7; an error code from the platform gives 11202 and exit
  // code 5. An empty detail skips the text check.
  const Case cases[] = {
      {R"({"code":0,"data":{"a":1}})", R"({"code":0,"data":[]})", 11201, 7,
       "unmarshal excel list: json: cannot unmarshal object into a list of objects"},
      {R"({"code":0,"data":[]})", R"({"code":0,"data":"x"})", 11201, 7,
       "unmarshal inner excel list: json: cannot unmarshal string into a list of objects"},
      {R"({"code":1501,"msg":"excel missing"})", R"({"code":0,"data":[]})", 11202, 5, ""},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("GET", kUserList, fake::Answer::Json(c.user));
    fp.On("GET", kInnerList, fake::Answer::Json(c.inner));
    for (const char* format : {"table", "json", "ndjson"}) {
      auto r = env.Run({"table", "ls", "--output", format});
      EXPECT_EQ(r.exit_code, c.exit) << format << " " << r.out << r.err;
      // Both streams are joined, so the checks do not depend on where a format writes its error.
      std::string all = r.out + r.err;
      EXPECT_TRUE(ExpectCodeIn(format, all, c.code)) << format << " " << all;
      if (*c.detail) {
        EXPECT_NE(all.find(c.detail), std::string::npos) << format << " " << all;
      }
      // A failed query must not look like an empty list.
      EXPECT_EQ(all.find("(no table data)"), std::string::npos);
    }
  }
}

TEST_F(TableE2E, LoginAndProjectChecks) {
  // No token, but a project is set, so the missing login is the reason for the refusal. base_url
  // still points at the fake, so a request sent too early would be logged.
  env.WriteConfig("base_url: " + fp.BaseURL() + "\nencrypt: false\nhistory_enabled: false\ncurrent_project: P1\n");
  for (const char* sub : {"ls", "find"}) {
    auto r = env.Run({"table", sub, "--output", "json"});
    EXPECT_EQ(r.exit_code, 3);
    EXPECT_NE((r.out + r.err).find("11206"), std::string::npos) << r.out << r.err;
  }
  auto info = env.Run({"table", "info", "-n", "x", "--output", "json"});
  EXPECT_EQ(info.exit_code, 3);
  EXPECT_NE((info.out + info.err).find("11407"), std::string::npos);
  // --schema needs neither a login nor -n.
  auto schema = env.Run({"table", "info", "--schema"});
  EXPECT_EQ(schema.exit_code, 0);
  EXPECT_NE(schema.out.find("Show table content (exact name match)"), std::string::npos) << schema.out;
  // The login check comes before any network traffic.
  EXPECT_EQ(fp.Requests().size(), 0u);

  Login("");
  auto noproj = env.Run({"table", "ls", "--output", "json"});
  EXPECT_EQ(noproj.exit_code, 2);
  EXPECT_NE((noproj.out + noproj.err).find("41102"), std::string::npos);
}

// ---------------------------------------------------------------- info

TEST_F(TableE2E, InfoNameRules) {
  // "dup" is in both lists under different ids, so it stays two matches. "noid" is in both without
  // an id and is merged into one match that has no id to ask with.
  Lists(R"([{"id":"u1","name":"dup"},{"name":"noid"},{"id":"s1","name":"Sample"},{"id":"w1","name":"a*b"}])",
        R"([{"id":"i1","name":"dup"},{"name":"noid"}])");
  struct Case {
    const char* name;
    int code;
    int exit;
    const char* detail;
  };
  // The match is exact and respects case: "sample" does not find "Sample" and gives 11402.
  const Case cases[] = {
      {"sample", 11402, 5, "sample"},
      {"dup", 11403, 2, "dup (matched 2)"},
      {"noid", 11404, 1, "noid"},
  };
  for (const auto& c : cases) {
    for (const char* format : {"table", "json", "ndjson"}) {
      auto r = env.Run({"table", "info", "-n", c.name, "--output", format});
      EXPECT_EQ(r.exit_code, c.exit) << c.name << " " << format;
      std::string all = r.out + r.err;
      EXPECT_TRUE(ExpectCodeIn(format, all, c.code)) << all;
      EXPECT_NE(all.find(c.detail), std::string::npos) << all;
    }
    EXPECT_EQ(Last(kUserList).query["name"], std::vector<std::string>{c.name});
  }
  // A name that does not lead to one id must end the run before the columns are asked for.
  EXPECT_EQ(fp.Count("GET", kSingle), 0u);

  // The log already holds the requests of the loop above, so the check is that its size does not
  // change.
  size_t before = fp.Requests().size();
  auto missing = env.Run({"table", "info", "--output", "json"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE((missing.out + missing.err).find("-n/--name is required"), std::string::npos);
  EXPECT_EQ(fp.Requests().size(), before);

  // A wildcard character is an ordinary one here, sent as typed.
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[]})")));
  fp.On("POST", kContent, fake::Answer::Json(Ok(R"({"records":[],"total":0})")));
  auto literal = env.Run({"table", "info", "-n", "a*b", "--output", "json"});
  EXPECT_EQ(literal.exit_code, 0) << literal.out << literal.err;
  EXPECT_EQ(Last(kUserList).query["name"], std::vector<std::string>{"a*b"});
  // w1 is the id of the row named "a*b" in the user list.
  EXPECT_EQ(Last(kSingle).query["id"], std::vector<std::string>{"w1"});
}

// Puts a single table, "big", in the inner list, so that info gets past the name lookup and the
// tests can concentrate on columns and records.
class TableInfoE2E : public TableE2E {
 protected:
  void SetUp() override {
    TableE2E::SetUp();
    // The id is a JSON number above 2^53; as a double it would become 12345678901234568. The
    // requests must carry the digits as received.
    Lists("[]", R"([{"id":12345678901234567,"name":"big"}])");
  }
};

TEST_F(TableInfoE2E, ColumnsRecordsAndRequests) {
  // The table view orders columns by `sorted`, and c0, which has none, comes before 1. An empty
  // title falls back to the key, and the column with an empty mongoKey is not shown.
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[
      {"mongoKey":"c3","title":"Third","sorted":3},
      {"mongoKey":"c1","title":"First","sorted":1},
      {"mongoKey":"c0","title":""},
      {"mongoKey":"c2","title":"Second","sorted":2},
      {"mongoKey":"","title":"Hidden","sorted":0}],"name":"ignored"})")));
  // In the table, objects print as map[...] with sorted keys, lists in brackets, and 1000000 as
  // 1e+06. Null, an empty string and the missing c3 of the second record show as "-".
  fp.On("POST", kContent, fake::Answer::Json(Ok(R"({"records":[
      {"c0":"x","c1":{"b":[1,2],"a":true},"c2":1000000,"c3":null},
      {"c0":"","c1":[1,"two"],"c2":0.00001}],"total":0})")));

  auto t = env.Run({"table", "info", "-n", "big", "--page", "0", "--page-size", "1000"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  // The server's total of 0 gives way to the two records received, here and in the JSON metadata.
  EXPECT_EQ(t.out,
            "+---+--------------------+-------+------+\n"
            "|C0 |FIRST               |SECOND |THIRD |\n"
            "+---+--------------------+-------+------+\n"
            "|x  |map[a:true b:[1 2]] |1e+06  |-     |\n"
            "|-  |[1 two]             |1e-05  |-     |\n"
            "+---+--------------------+-------+------+\n"
            "共 2 条，第 1/1 页\n");

  auto single = Last(kSingle);
  EXPECT_EQ(single.query["id"], std::vector<std::string>{"12345678901234567"});
  EXPECT_EQ(single.query["projectId"], std::vector<std::string>{"P1"});
  auto content = Last(kContent);
  // The limits are the same as for ls, page 0 to 1 and size 1000 to 200, but here they go to the
  // server, which does the paging.
  EXPECT_EQ(content.query["page"], std::vector<std::string>{"1"});
  EXPECT_EQ(content.query["limit"], std::vector<std::string>{"200"});
  EXPECT_EQ(content.body,
            R"({"filter":{},"id":"12345678901234567","searchAnd":{},"searchValue":"","sorts":[["ct","desc"]]})");
  EXPECT_EQ(content.Header("X-Domain-Code"), "P1");

  auto j = env.Run({"table", "info", "-n", "big", "--output", "json"});
  ASSERT_EQ(j.exit_code, 0);
  jsonv::Value v = Json(j.out);
  const jsonv::Value* cols = v.get("data")->get("columns");
  ASSERT_TRUE(cols && cols->is_array());
  EXPECT_EQ(cols->as_array().size(), 5u);  // the hidden one too, in the server's order
  // An empty title and a `sorted` of 0 are left out of the JSON, while an empty mongoKey is kept.
  EXPECT_EQ(jsonv::Write(cols->as_array()[2]), R"({"mongoKey":"c0"})");
  EXPECT_EQ(jsonv::Write(cols->as_array()[4]), R"({"mongoKey":"","title":"Hidden"})");
  EXPECT_EQ(v.get("data")->get("records")->as_array().size(), 2u);
  EXPECT_EQ(v.get("metadata")->get("total")->number(), 2);
  EXPECT_EQ(Last(kContent).query["limit"], std::vector<std::string>{"20"});
}

TEST_F(TableInfoE2E, RecordsAreDataInNdjson) {
  // The record's field names resemble the status fields of an NDJSON line. They must stay inside
  // `data` and not turn the row into a failed one: the line still says exit code 0 and success.
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[{"mongoKey":"_error","title":"E"}]})")));
  fp.On("POST", kContent, fake::Answer::Json(Ok(
      R"({"records":[{"_error":"boom","_exit_code":3,"_message":"hi"},{"_error":"ok"}],"total":7})")));
  auto r = env.Run({"table", "info", "-n", "big", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find(R"("data":{"_error":"boom","_exit_code":3,"_message":"hi"})"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("exit_code":0)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("message":"success")"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find(R"("error":{)"), std::string::npos) << lines[0];
  // `total` is the server's 7, `success` the two records on this page.
  EXPECT_EQ(lines[2], R"({"status":"end","summary":{"failed":0,"success":2,"total":7}})");
}

// A cell holding a number beyond the largest double shows as it came in the
// table and goes out as that text in JSON and NDJSON.
TEST_F(TableInfoE2E, NumbersBeyondTheLargestDoubleAsReceived) {
  for (const std::string n : {"1e400", "-1e400"}) {
    SCOPED_TRACE(n);
    fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[{"mongoKey":"a","title":"A"}]})")));
    // "b" has no column and puts the number inside a list, so the JSON forms are checked for
    // nested values and for fields the table does not show.
    fp.On("POST", kContent, fake::Answer::Json(Ok(R"({"records":[{"a":)" + n + R"(,"b":[)" + n + "]}],\"total\":1}")));
    auto t = env.Run({"table", "info", "-n", "big"});
    ASSERT_EQ(t.exit_code, 0) << t.err;
    EXPECT_NE(t.out.find("|" + n + " "), std::string::npos) << t.out;

    auto j = env.Run({"table", "info", "-n", "big", "--output", "json"});
    ASSERT_EQ(j.exit_code, 0) << j.err;
    EXPECT_EQ(j.err, "");
    // Written as a bare number without quotes. A double tops out near 1.8e308, so converting would
    // give infinity, which JSON cannot express.
    EXPECT_NE(j.out.find("\"a\": " + n + ",\n"), std::string::npos) << j.out;
    EXPECT_NE(j.out.find("\"b\": [\n          " + n + "\n"), std::string::npos) << j.out;
    EXPECT_TRUE(jsonv::Parse(j.out).has_value()) << j.out;

    auto nd = env.Run({"table", "info", "-n", "big", "--output", "ndjson"});
    ASSERT_EQ(nd.exit_code, 0) << nd.err;
    auto lines = Lines(nd.out);
    ASSERT_EQ(lines.size(), 2u) << nd.out;
    EXPECT_NE(lines[0].find(R"("data":{"a":)" + n + R"(,"b":[)" + n + "]}"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})");
  }
}

TEST_F(TableInfoE2E, NoColumns) {
  // Without columns the table view prints a message even though a record came back, and JSON has
  // null for the columns.
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({})")));
  fp.On("POST", kContent, fake::Answer::Json(Ok(R"({"records":[{"a":1}],"total":1})")));
  auto t = env.Run({"table", "info", "-n", "big"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_EQ(t.out, "(no table column info)\n");
  auto j = env.Run({"table", "info", "-n", "big", "--output", "json"});
  EXPECT_NE(j.out.find(R"("columns": null)"), std::string::npos) << j.out;
}

TEST_F(TableInfoE2E, EmptyPageShowsHeadersAndHint) {
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[{"mongoKey":"a"}]})")));
  fp.On("POST", kContent, fake::Answer::Json(Ok(R"({"records":null,"total":30})")));
  auto t = env.Run({"table", "info", "-n", "big", "--page", "4"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  // 30 records at 20 a page make 2 pages. Page 4 is shown as asked, not pulled back to 2, and
  // there is no pointer to a next page.
  EXPECT_EQ(t.out, "+--+\n|A |\n+--+\n+--+\n共 30 条，第 4/2 页\n");
  auto j = env.Run({"table", "info", "-n", "big", "--output", "json"});
  // Null records are written as an empty list, so a reader of the JSON finds an array there.
  EXPECT_NE(j.out.find(R"("records": [])"), std::string::npos) << j.out;
}

TEST_F(TableInfoE2E, DecodingFailures) {
  struct Case {
    const char* single;
    const char* content;
    int code;
    int exit;
    const char* detail;
  };
  // Types are not converted: the string "1" is no integer for `sorted`, nor is 1.5 for `total`.
  // Trouble in the column answer gives 11405, in the record answer 11406.
  const Case cases[] = {
      {R"({"columns":[{"sorted":"1"}]})", R"({"records":[]})", 11405, 7,
       "unmarshal excel single: json: cannot unmarshal string into field sorted of type integer"},
      {R"({"columns":[]})", R"({"records":{},"total":1})", 11406, 7,
       "unmarshal excel content: json: cannot unmarshal object into field records of type list"},
      {R"({"columns":[]})", R"({"records":[],"total":1.5})", 11406, 7,
       "unmarshal excel content: json: cannot unmarshal number into field total of type integer"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    // The lists are registered again after the reset, because info has to find "big" before it
    // reaches the answers under test.
    Lists("[]", R"([{"id":"t1","name":"big"}])");
    fp.On("GET", kSingle, fake::Answer::Json(Ok(c.single)));
    fp.On("POST", kContent, fake::Answer::Json(Ok(c.content)));
    for (const char* format : {"table", "json", "ndjson"}) {
      auto r = env.Run({"table", "info", "-n", "big", "--output", format});
      EXPECT_EQ(r.exit_code, c.exit) << format;
      std::string all = r.out + r.err;
      EXPECT_TRUE(ExpectCodeIn(format, all, c.code)) << all;
      EXPECT_NE(all.find(c.detail), std::string::npos) << all;
    }
  }
  fp.Reset();
  Lists("[]", R"([{"id":"t1","name":"big"}])");
  fp.On("GET", kSingle, fake::Answer::Json(Ok(R"({"columns":[]})")));
  // An error code from the platform in the record answer is reported as 11202 with exit code 5, as
  // for the lists, and not as the decoding failure 11406.
  fp.On("POST", kContent, fake::Answer::Json(R"({"code":1501,"msg":"gone"})"));
  for (const char* format : {"table", "json", "ndjson"}) {
    auto r = env.Run({"table", "info", "-n", "big", "--output", format});
    EXPECT_EQ(r.exit_code, 5) << format;
    EXPECT_TRUE(ExpectCodeIn(format, r.out + r.err, 11202)) << r.out << r.err;
  }
}

}  // namespace
