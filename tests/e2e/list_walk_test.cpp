// The walks over every page of a list (workflow ls -a, image ls -a and the
// project list that project ls and project switch walk): whatever count the
// server reports, a walk asks for at most 1,000 pages and keeps at most
// 1,000,000 records (their rows taking at most 160 MiB with what they look
// up), reads each page after the first within 48 MiB, each of its records
// within 1,000,000 JSON values (the whole page, when it must be decoded
// whole), and each look-up within 64 KiB; past a bound it
// ends with a clear error under the command's own code, never with a
// listing that looks complete. The runs get 1 GiB of address space (not
// under the sanitizers, whose shadow memory alone needs more), so that a
// walk without end fails soon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_session.h"
#include "support/run_limit.h"
#include "e2e/project_fixture.h"
#include "e2e/walk_pages.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace {

using ::testing::HasSubstr;

using namespace walktest;

void LimitAddressSpace(testsupport::VornEnv& env) {
#if !defined(__SANITIZE_ADDRESS__)
  env.LimitAddressSpace(size_t{1} << 30);
#else
  (void)env;
#endif
}

struct Walk {
  const char* name;
  std::vector<std::string> args;
  const char* path;
  std::string answer;  // every page
  size_t want_requests;
  std::string want;  // the command's failure, then the bound's
};

class ListWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    datatest::WriteSession(env, fp, "/Files", "history_enabled: false\n");
    LimitAddressSpace(env);
  }

  void Check(const Walk& w) {
    SCOPED_TRACE(w.name);
    fp.Reset();
    fp.On("GET", w.path, fake::Answer::Json(w.answer));
    auto r = env.Run(w.args, "", testsupport::kRunLimit);
    EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 300);
    EXPECT_THAT(r.err, HasSubstr(w.want)) << r.err.substr(0, 300);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(fp.Requests(w.path).size(), w.want_requests);
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// A count of a billion asks for more pages than a walk may: the walk fails
// before it asks for a second page.
TEST_F(ListWalk, TooManyPagesFailBeforeTheSecondPage) {
  const std::string one = Repeat("{}", 1000);
  const Walk walks[] = {
      {"workflow ls -a", {"workflow", "ls", "-a"}, kWorkflows, WorkflowPage(1000000000, one), 1,
       "Workflow list query failed: too many pages: more than 1000 in one listing"},
      {"workflow ls -p -a", {"workflow", "ls", "-p", "-a"}, kPublicSearch, SearchPage(1000000000, one), 1,
       "Public library workflow query failed: too many pages: more than 1000 in one listing"},
      {"image ls -a", {"image", "ls", "-a"}, kImages, ImagePage(1000000000, one), 1,
       "Image list query failed: too many pages: more than 1000 in one listing"},
      {"image ls -p -a --file", {"image", "ls", "-p", "-a", "--file", "images.tsv"}, kPublicSearch,
       SearchPage(1000000000, one), 1,
       "Public library image query failed: too many pages: more than 1000 in one listing"},
  };
  for (const Walk& w : walks) Check(w);
}

// The most pages are walked; pages of 50,000 records reach the most records
// a walk keeps on the 21st.
TEST_F(ListWalk, TooManyRecordsFailOnThePageThatBringsThem) {
  const std::string page = Repeat("{}", 50000);
  const Walk walks[] = {
      // Pages of 1,000 asked for: 1,000 pages to a count of a million.
      {"workflow ls -a", {"workflow", "ls", "-a"}, kWorkflows, WorkflowPage(1000000, page), 21,
       "Workflow list query failed: too many records: more than 1000000 in one listing"},
      // Pages of 2,000 asked for.
      {"image ls -a", {"image", "ls", "-a"}, kImages, ImagePage(2000000, page), 21,
       "Image list query failed: too many records: more than 1000000 in one listing"},
  };
  for (const Walk& w : walks) Check(w);
}

// Records named with 30 KiB each: the memory their rows take ends a walk on
// its sixth page of 1,000 records. What a row leaves out of its record
// takes nothing: records of 900 numbers each, which a walk once counted
// whole, are read to the end of the list.
TEST_F(ListWalk, RowsTooLargeFail) {
  const std::string name(30 << 10, 'n');
  const Walk walks[] = {
      {"workflow ls -a", {"workflow", "ls", "-a"}, kWorkflows,
       WorkflowPage(1000000, Repeat(R"({"name":")" + name + R"("})", 1000)), 6,
       "Workflow list query failed: too large: the records of one listing take more than 160 MiB"},
      {"image ls -a --file", {"image", "ls", "-a", "--file", "images.tsv"}, kImages,
       ImagePage(1000000, Repeat(R"({"image_name":")" + name + R"("})", 1000)), 6,
       "Image list query failed: too large: the records of one listing take more than 160 MiB"},
  };
  for (const Walk& w : walks) Check(w);

  fp.Reset();
  const std::string numbers = Repeat("0", 900);
  fp.On("GET", kWorkflows,
        fake::Answer::Json(WorkflowPage(20000, Repeat(R"({"name":"w","a":[)" + numbers + "]}", 1000))));
  auto r = env.Run({"workflow", "ls", "-a", "--output", "ndjson"}, "", testsupport::kRunLimit);
  EXPECT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  EXPECT_EQ(fp.Requests(kWorkflows).size(), 20u);
  EXPECT_EQ(testsupport::OutputLines(r.out).size(), 20001u);
}

// What rows look up counts with them: rows of about 148 MiB (five pages of
// 1,000 workflows named with 30 KiB) and prices of 60,000 characters each
// (within the 64 KiB a look-up reads) pass 160 MiB after some 200 look-ups,
// and the look-ups end there. A look-up answer past 64 KiB reads as a failed
// look-up: its price stays empty and the listing goes on.
TEST_F(ListWalk, LookedUpTextsCountWithTheRows) {
  constexpr const char* kSpec = "/api/billing/vornSpecification/listRecord";
  const std::string name(30 << 10, 'n');
  std::string records;
  for (int i = 0; i < 1000; ++i) {
    if (i) records += ',';
    records += R"({"id":"w)" + std::to_string(i) + R"(","name":")" + name + R"(","version_list":[{"billing_type":"2"}]})";
  }
  fp.On("GET", kWorkflows, fake::Answer::Json(WorkflowPage(5000, records)));
  const std::string price(60000, '9');
  fp.On("GET", kSpec, fake::Answer::Json(R"({"code":0,"data":[{"price":")" + price + R"("}]})"));
  auto r = env.Run({"workflow", "ls", "-a"}, "", testsupport::kRunLimit);
  EXPECT_EQ(r.exit_code, 1) << r.err.substr(0, 300);
  EXPECT_THAT(r.err, HasSubstr("Workflow list query failed: too large: the records of one listing take more than "
                               "160 MiB"))
      << r.err.substr(0, 300);
  EXPECT_EQ(fp.Requests(kWorkflows).size(), 5u);
  EXPECT_GT(fp.Requests(kSpec).size(), 100u);
  EXPECT_LT(fp.Requests(kSpec).size(), 300u);

  fp.Reset();
  const std::string record = R"({"id":"w1","name":"n","version_list":[{"billing_type":"2"}]})";
  fp.On("GET", kWorkflows, fake::Answer::Json(WorkflowPage(1, record)));
  fp.On("GET", kSpec, fake::Answer::Json(R"({"code":0,"data":[{"price":")" + std::string(64 << 10, '9') + R"("}]})"));
  r = env.Run({"workflow", "ls", "-a", "--output", "ndjson"}, "", testsupport::kRunLimit);
  ASSERT_EQ(r.exit_code, 0) << r.err.substr(0, 300);
  EXPECT_THAT(r.out, HasSubstr(R"("price":"")"));
  EXPECT_EQ(fp.Requests(kSpec).size(), 1u);
}

// A walk reads each page after its first within 48 MiB and 1,000,000 JSON
// values (a first page may bring more): a larger one ends it with the
// command's own error.
TEST_F(ListWalk, PagesAfterTheFirstWithin48MiB) {
  const std::string name(50 << 10, 'n');
  const std::string page = Repeat(R"({"name":")" + name + R"("})", 1000);  // 48.9 MiB
  // A record of 1,000,001 values; a page of 1,001,005 values in all, which
  // is read whole when a number only the library reader takes is in it.
  const std::string record = R"({"name":"w","a":[)" + Repeat("0", 999998) + "]}";
  std::string whole = ImagePage(4000, Repeat(R"({"name":"w","a":[)" + Repeat("0", 998) + "]}", 1000));
  whole.insert(whole.size() - 1, R"(,"z":1e-400)");
  const char* const kTooLong =
      "Internal system error: parse response: read response body: answer body exceeds the limit of 48 MiB";
  const char* const kTooMany =
      "Internal system error: parse response: unmarshal response JSON: too many values: more than 1000000 in one "
      "JSON text";
  const char* const kRecordTooMany =
      "Internal system error: parse response: unmarshal response JSON: too many values: more than 1000000 in one "
      "record";
  const Walk walks[] = {
      {"workflow ls -a", {"workflow", "ls", "-a"}, kWorkflows, WorkflowPage(2000, page), 2,
       std::string("Workflow list query failed: ") + kTooLong},
      {"image ls -p -a", {"image", "ls", "-p", "-a"}, kPublicSearch, SearchPage(4000, page), 2,
       std::string("Public library image query failed: ") + kTooLong},
      {"workflow ls -p -a, a record of values", {"workflow", "ls", "-p", "-a"}, kPublicSearch,
       SearchPage(2000, record), 2, std::string("Public library workflow query failed: ") + kRecordTooMany},
      {"image ls -a, values read whole", {"image", "ls", "-a"}, kImages, whole, 2,
       std::string("Image list query failed: ") + kTooMany},
  };
  for (const Walk& w : walks) Check(w);
}

// The walk of every project page (project ls with both filters) asks for at
// most 1,000 pages, each page new to the walk.
TEST(ProjectWalk, TooManyPagesFail) {
  projecttest::Session s;
  s.Config();
  LimitAddressSpace(s.env);
  fake::Rule rule{"GET", kProjects, {}, {}};
  for (int n = 1; n <= 1001; ++n) {
    rule.answers.push_back(fake::Answer::Json(projecttest::Ok(
        R"({"total":1000000000,"records":[{"code":"P)" + std::to_string(n) + R"(","name":"gene"}]})")));
  }
  s.fp.AddRule(std::move(rule));
  auto r = s.Run({"project", "ls", "--id", "P", "--name", "gene"});
  EXPECT_EQ(r.exit_code, 7) << r.err;
  EXPECT_THAT(r.err, HasSubstr("project list: too many pages: more than 1000 in one listing"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(s.fp.Requests(kProjects).size(), 1000u);
}

// The project walk reads its pages after the first record by record, each
// within 1,000,000 JSON values: a page of more values in all lists, unless
// it must be decoded whole; its first page may bring more.
TEST(ProjectWalk, PagesAfterTheFirstWithinAMillionValues) {
  const std::string records = Repeat(R"({"code":"P","name":"gene","a":[)" + Repeat("0", 997) + "]}", 1000);
  auto page = [](int n, const std::string& more) {
    return projecttest::Ok(R"({"total":3000,"records":[{"code":"P)" + std::to_string(n) + R"("},)" + more + "]}");
  };
  struct Case {
    const char* name;
    std::string second;  // the second page's records after its first
    const char* extra;   // in the second page, after its records
    int want_exit;
    const char* want;  // the error, or the listing's total
  } cases[] = {
      {"over a million values in all", records, "", 0, "total 2000)"},
      {"read whole", records, R"(,"z":1e-400)", 7,
       "unmarshal response JSON: too many values: more than 1000000 in one JSON text"},
      {"a record past a million values", R"({"code":"P","a":[)" + Repeat("0", 999998) + "]}", "", 7,
       "unmarshal response JSON: too many values: more than 1000000 in one record"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    fake::Rule rule{"GET", kProjects, {}, {}};
    rule.answers.push_back(fake::Answer::Json(page(1, records)));
    std::string second = page(2, c.second);
    second.insert(second.size() - 2, c.extra);
    rule.answers.push_back(fake::Answer::Json(second));
    rule.answers.push_back(fake::Answer::Json(projecttest::Ok(R"({"total":3000,"records":[]})")));
    s.fp.AddRule(std::move(rule));
    // What the listing looks up of the projects it shows.
    s.fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(R"({"code":0,"data":{}})"));
    s.fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(R"({"code":0,"data":[]})"));
    auto r = s.Run({"project", "ls", "--id", "P", "--name", "gene"});
    EXPECT_EQ(r.exit_code, c.want_exit) << r.err.substr(0, 300);
    if (c.want_exit == 0) {
      EXPECT_THAT(r.out, HasSubstr(c.want));
    } else {
      EXPECT_THAT(r.err, HasSubstr(c.want)) << r.err.substr(0, 300);
      EXPECT_EQ(r.out, "");
    }
  }
}

// A page is the one before again only when each of its records reads the
// same: records of one code and no id, named apart, are three pages.
TEST(ProjectWalk, RecordsAlikeOnlyInCodeAndIdAreNoRepeatedPage) {
  projecttest::Session s;
  s.Config();
  fake::Rule rule{"GET", kProjects, {}, {}};
  for (int n = 1; n <= 3; ++n) {
    rule.answers.push_back(fake::Answer::Json(projecttest::Ok(
        R"({"total":3,"records":[{"code":"P1","name":"gene )" + std::to_string(n) + R"("}]})")));
  }
  s.fp.AddRule(std::move(rule));
  s.fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(projecttest::Ok("{}")));
  s.fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(projecttest::Ok("[]")));
  auto r = s.Run({"project", "ls", "--id", "P", "--name", "gene", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(s.fp.Requests(kProjects).size(), 3u);
  const jsonv::Value data = projecttest::Data(r.out);
  EXPECT_EQ(jsonv::Write(*data.get("total")), "3");
  std::vector<std::string> names;
  for (const auto& p : data.get("projects")->as_array()) names.push_back(p.get("project_name")->as_string());
  EXPECT_EQ(names, (std::vector<std::string>{"gene 1", "gene 2", "gene 3"}));
}

}  // namespace
