/*
 * Runs the project ls command against a fake platform and checks its requests, rows and output
 * forms, and at the end the help and schema texts of the project group. A plain listing fetches
 * one page and then asks for task statistics and billing records for the projects on it; these two
 * only fill in columns, so their failure does not fail the command. With --id or --name it instead
 * walks through the server's pages, filters and sorts locally, and then cuts out the wanted page.
 * Each test sets its answers before calling Run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "support/regex_matchers.h"

namespace {

using projecttest::Data;
using projecttest::Keys;
using projecttest::Ok;
using projecttest::Q;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kList = "/api/project/vornProject/userPageProjects";
constexpr const char* kStats = "/api/task/vornTask/getProjectTaskStatistics";
constexpr const char* kBilling = "/api/billing/vornBillingProject/listRecord_body";

// Two projects on the page: P1 (the current one, zone yq), P2 (a zone the
// built-in table lacks); the server reports 42 in all.
void ServePage(fake::FakePlatform& fp) {
  // The id is a number in one record and a text in the other, and both must decode.
  fp.On("GET", kList,
        fake::Answer::Json(Ok(R"({"total":42,"records":[
          {"id":1871461072416366593,"code":"P1","name":"Alpha","zone":"yq","createTime":"2026-01-01"},
          {"id":"2","code":"P2","name":"Beta","zone":"mars","createTime":"2026-02-01"}]})")));
  // Error counts arrive as text: "3" becomes 3, and "abc" cannot be read and becomes 0 without an
  // error.
  fp.On("POST", kStats, fake::Answer::Json(Ok(R"({"P1":{"error":"3"},"P2":{"error":"abc"}})")));
  // P1's balance of 0 lies above its threshold of -5, yet the row is expected to be in arrears.
  // P2, with 50 against 10, is not.
  fp.On("POST", kBilling, fake::Answer::Json(Ok(R"([
          {"projectCode":"P1","billing":{"name":"G1","balance":"0","arrearsThreshold":"-5"}},
          {"projectCode":"P2","billing":{"name":"G2","balance":"50","arrearsThreshold":"10"}}])")));
}

TEST(ProjectLs, RequestShapesRowsAndClamping) {
  projecttest::Session s;
  s.Config();
  ServePage(s.fp);
  // Both numbers are out of range and are pulled to the nearest limit, not refused: page 0 becomes
  // 1 and page size 500 becomes 100.
  auto r = s.Run({"project", "ls", "--output", "json", "--page", "0", "--page-size", "500", "--role", "participant",
                  "-i", "P"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  auto list = s.fp.Requests(kList);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(Q(list[0], "page"), "1");
  EXPECT_EQ(Q(list[0], "limit"), "100");
  EXPECT_EQ(Q(list[0], "keyword"), "P");
  // One role on the command line stands for four role codes, sent as a single comma-separated
  // value in this order.
  EXPECT_EQ(Q(list[0], "currentDomainUser.roleCodes"), "project:visitor,project:analyst,pm:visitor,pm:analyst");
  EXPECT_EQ(list[0].Header("X-Zone"), "yq");
  // The current project goes out in two headers, X-Domain-Code and projectId, even though the
  // listing is not about that project.
  EXPECT_EQ(list[0].Header("X-Domain-Code"), "P1");
  EXPECT_EQ(list[0].Header("projectId"), "P1");
  EXPECT_EQ(list[0].Header("X-Domain-Type"), "21");
  EXPECT_EQ(list[0].Header("X-Access-Token"), "tok");

  auto stats = s.fp.Requests(kStats);
  ASSERT_EQ(stats.size(), 1u);
  // One request covers the whole page, with the codes in row order. The zone is part of this body,
  // while the billing request below carries only the codes.
  EXPECT_EQ(stats[0].body, R"({"projectIds":["P1","P2"],"zone":"yq"})");
  EXPECT_EQ(stats[0].Header("X-Zone"), "yq");
  auto billing = s.fp.Requests(kBilling);
  ASSERT_EQ(billing.size(), 1u);
  EXPECT_EQ(billing[0].body, R"({"projectCodes":["P1","P2"]})");

  jsonv::Value data = Data(r.out);
  // Data() keeps the members in the order of the text, so this checks their order as well as their
  // names.
  EXPECT_THAT(Keys(data), ElementsAre("page", "page_size", "projects", "total", "zone"));
  EXPECT_EQ(jsonv::Write(*data.get("page")), "1");
  // The output reports the page size actually used, not the 500 that was asked for.
  EXPECT_EQ(jsonv::Write(*data.get("page_size")), "100");
  EXPECT_EQ(jsonv::Write(*data.get("total")), "42");
  EXPECT_EQ(data.get("zone")->as_string(), "QOZ-Center");
  const auto& rows = data.get("projects")->as_array();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_THAT(Keys(rows[0]), ElementsAre("project_id", "project_name", "region", "failed_task_count", "billing_group",
                                         "is_arrears", "current"));
  EXPECT_EQ(jsonv::Write(rows[0]),
            R"({"project_id":"P1","project_name":"Alpha","region":"QOZ-Center","failed_task_count":3,)"
            R"("billing_group":"G1","is_arrears":true,"current":true})");
  // The zone "mars" has no name in the built-in table, so it is shown as it came.
  EXPECT_EQ(jsonv::Write(rows[1]),
            R"({"project_id":"P2","project_name":"Beta","region":"mars","failed_task_count":0,)"
            R"("billing_group":"G2","is_arrears":false,"current":false})");
  EXPECT_THAT(r.out, HasSubstr(R"("page_size": 100)"));  // metadata
}

TEST(ProjectLs, PageSizeFromJSONInputAndFlagWins) {
  struct Case {
    std::vector<std::string> extra;
    const char* want_limit;
    const char* want_page;
  } cases[] = {
      {{"--json", R"({"page_size":10,"page":2})"}, "10", "2"},
      {{"--json", R"({"page-size":10})", "--page-size", "30"}, "30", "1"},
      {{"--page-size", "0"}, "20", "1"},
      {{"--page-size", "-5"}, "20", "1"},
  };
  // The JSON key may be written page_size or page-size, and a flag wins over it: 10 in the JSON
  // with 30 as flag gives 30. Zero and negative sizes fall back to the default of 20, not to the
  // lower limit of 1.
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    ServePage(s.fp);
    std::vector<std::string> args = {"project", "ls", "--output", "json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = s.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto list = s.fp.Requests(kList);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Q(list[0], "limit"), c.want_limit) << c.extra.back();
    EXPECT_EQ(Q(list[0], "page"), c.want_page) << c.extra.back();
    // A keyword that was not given is still sent, as an empty value, whereas the role parameter is
    // left out altogether.
    EXPECT_EQ(Q(list[0], "keyword"), "");
    EXPECT_EQ(Q(list[0], "currentDomainUser.roleCodes"), "<absent>");
  }
}

TEST(ProjectLs, AllPagesWithLocalFiltersNewestFirst) {
  projecttest::Session s;
  s.Config();
  // Page 1 full (100 records, only two match), page 2 short: the records
  // reach the total there.
  std::string page1 = R"({"total":102,"records":[)";
  // Puts the two matching records among 98 others, the older one first, so the expected order can
  // only come from sorting. The others have codes without "PX" and fail the id filter.
  for (int i = 0; i < 100; ++i) {
    if (i) page1 += ",";
    if (i == 10) {
      page1 += R"({"code":"PX-old","name":"gene alpha","zone":"yq","createTime":"2025-01-01 00:00:00"})";
    } else if (i == 50) {
      page1 += R"({"code":"PX-new","name":"gene alpha 2","zone":"yq","createTime":"2026-05-01 00:00:00"})";
    } else {
      page1 += R"({"code":"Q)" + std::to_string(i) + R"(","name":"other","createTime":"2026"})";
    }
  }
  page1 += "]}";
  // Each rule answers only for its own page number, so the second page must really be asked for.
  fake::Rule r1{"GET", kList, {{"page", "1"}}, {fake::Answer::Json(Ok(page1))}};
  fake::Rule r2{"GET", kList, {{"page", "2"}},
                {fake::Answer::Json(Ok(R"({"total":102,"records":[
                   {"code":"PX-mid","name":"Gene alpha","createTime":"2026-01-01 00:00:00"},
                   {"code":"PX-mid2","name":"gene alpha","createTime":"2026-03-01 00:00:00"}]})"))}};
  s.fp.AddRule(r1);
  s.fp.AddRule(r2);
  // Empty answers are enough here: a project without statistics or billing data keeps its row.
  s.fp.On("POST", kStats, fake::Answer::Json(Ok("{}")));
  s.fp.On("POST", kBilling, fake::Answer::Json(Ok("[]")));
  // The filters are applied after fetching, so the page size of 2 limits only what is shown. The
  // requests use 100 records a page and send no keyword.
  auto r = s.Run({"project", "ls", "--output", "json", "--id", "PX", "--name", "gene alpha", "--page-size", "2"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto list = s.fp.Requests(kList);
  ASSERT_EQ(list.size(), 2u);
  for (const auto& req : list) {
    EXPECT_EQ(Q(req, "keyword"), "");
    EXPECT_EQ(Q(req, "limit"), "100");
  }
  jsonv::Value data = Data(r.out);
  EXPECT_EQ(jsonv::Write(*data.get("total")), "3");  // filtered count; "Gene alpha" is another case
  const auto& rows = data.get("projects")->as_array();
  ASSERT_EQ(rows.size(), 2u);
  // Three records match, dated 2026-05, 2026-03 and 2025-01. Newest first with two to a page
  // leaves PX-new and PX-mid2, and PX-old drops off.
  EXPECT_EQ(rows[0].get("project_id")->as_string(), "PX-new");
  EXPECT_EQ(rows[1].get("project_id")->as_string(), "PX-mid2");
  // Statistics are asked only for the two rows shown, in their sorted order.
  EXPECT_EQ(s.fp.Requests(kStats).at(0).body, R"({"projectIds":["PX-new","PX-mid2"],"zone":"yq"})");
}

// A page of `codes` ("P1", ...) named "gene <code>", with the server's total.
std::string GenePage(const std::vector<std::string>& codes, int total) {
  std::string page = R"({"total":)" + std::to_string(total) + R"(,"records":[)";
  for (size_t i = 0; i < codes.size(); ++i) {
    if (i) page += ",";
    // The day is taken from the code, so P7 is dated 2026-01-07 and a higher number means a newer
    // project. This holds for P1 to P9 only; P10 would give the malformed day "010".
    page += R"({"code":")" + codes[i] + R"(","name":"gene )" + codes[i] + R"(","zone":"yq","createTime":"2026-01-0)" +
            codes[i].substr(1) + R"("})";
  }
  return Ok(page + "]}");
}

// Every page is fetched whatever page size the server keeps to: pages of
// three projects under a total of nine give all nine; a server that ignores
// the page number gives its one page once, each project counted once.
TEST(ProjectLs, AllPagesWhateverPageSizeTheServerKeeps) {
  struct Case {
    const char* name;
    bool ignores_page;
    size_t requests;
    std::vector<std::string> rows;  // newest first
  } cases[] = {
      {"pages of three", false, 3, {"P9", "P8", "P7", "P6", "P5", "P4", "P3", "P2", "P1"}},
      {"page ignored", true, 2, {"P3", "P2", "P1"}},
  };
  // Fetching stops when the records reach the total, here after three pages of three, or when a
  // page brings nothing new. In the second case page 2 repeats P1 to P3, so the walk ends after
  // two requests although the server claims nine.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    if (c.ignores_page) {
      // Has no condition on the page number, so it gives the same three projects for every page.
      s.fp.On("GET", kList, fake::Answer::Json(GenePage({"P1", "P2", "P3"}, 9)));
    } else {
      for (int page = 1; page <= 3; ++page) {
        // Page 2, for example, gets P4, P5 and P6.
        const std::string a = "P" + std::to_string(3 * page - 2), b = "P" + std::to_string(3 * page - 1),
                          z = "P" + std::to_string(3 * page);
        s.fp.AddRule({"GET", kList, {{"page", std::to_string(page)}}, {fake::Answer::Json(GenePage({a, b, z}, 9))}});
      }
    }
    s.fp.On("POST", kStats, fake::Answer::Json(Ok("{}")));
    s.fp.On("POST", kBilling, fake::Answer::Json(Ok("[]")));
    // Both filters match every project; they are given to switch the command to fetching all
    // pages.
    auto r = s.Run({"project", "ls", "--output", "json", "--id", "P", "--name", "gene"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    auto list = s.fp.Requests(kList);
    ASSERT_EQ(list.size(), c.requests);
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(Q(list[i], "page"), std::to_string(i + 1));
    jsonv::Value data = Data(r.out);
    // The total is the number of distinct projects found, so it is 3 and not 9 when the page
    // number is ignored.
    EXPECT_EQ(jsonv::Write(*data.get("total")), std::to_string(c.rows.size()));
    std::vector<std::string> rows;
    for (const auto& row : data.get("projects")->as_array()) rows.push_back(row.get("project_id")->as_string());
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(ProjectLs, TableAndNDJSONForms) {
  projecttest::Session s;
  s.Config();
  ServePage(s.fp);
  auto t = s.Run({"project", "ls"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_THAT(t.out, testing::StartsWith("\nProject list (region QOZ-Center, total 42)\n\n"));
  EXPECT_THAT(t.out, HasSubstr("PROJECT ID"));
  EXPECT_THAT(t.out, HasSubstr("BILLING GROUP"));
  // The current project is marked with "*" in the last column. The dots of the row are loose on
  // width, so the padding may change.
  EXPECT_THAT(t.out, testsupport::ContainsRegex("\\|P1 +\\|Alpha +\\|3 +\\|G1 +\\|true +\\|\\* +\\|"));
  // With 42 projects at the default 20 a page there are three pages. This line stays Chinese
  // although the language is set to English, and the check below makes sure no English form is
  // printed too.
  EXPECT_THAT(t.out, testing::EndsWith("共 42 条，第 1/3 页，使用 --page 2 查看下一页\n"));
  EXPECT_THAT(t.out, testing::Not(HasSubstr("Page 1/")));

  auto n = s.Run({"project", "ls", "--output", "ndjson"});
  ASSERT_EQ(n.exit_code, 0) << n.err;
  std::vector<std::string> lines;
  // Cuts the output at each line end. Text after the last line end would be dropped, so a final
  // line without one would show up as a wrong count.
  for (size_t pos = 0, nl; (nl = n.out.find('\n', pos)) != std::string::npos; pos = nl + 1) {
    lines.push_back(n.out.substr(pos, nl - pos));
  }
  ASSERT_EQ(lines.size(), 3u);
  // Members are in alphabetical order here, unlike the rows of the JSON form, which begin with
  // project_id.
  EXPECT_THAT(lines[0], HasSubstr(R"("data":{"billing_group":"G1","current":true,"failed_task_count":3,)"));
  // The summary counts the server's total of 42, not the two rows printed before it.
  EXPECT_EQ(lines[2], R"({"status":"end","summary":{"failed":0,"success":42,"total":42}})");
}

TEST(ProjectLs, EmptyPageTable) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kList, fake::Answer::Json(Ok(R"({"total":0,"records":[]})")));
  auto t = s.Run({"project", "ls"});
  ASSERT_EQ(t.exit_code, 0) << t.err;
  EXPECT_EQ(t.out, "\nProject list (region QOZ-Center, total 0)\n\n(no matching projects)\n");
  // With no projects on the page there are no codes to ask about, so both follow-up requests are
  // skipped.
  EXPECT_EQ(s.fp.Count("POST", kStats), 0u);
  EXPECT_EQ(s.fp.Count("POST", kBilling), 0u);
}

TEST(ProjectLs, EnrichmentFailuresDoNotFail) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kList, fake::Answer::Json(Ok(R"({"total":1,"records":[{"code":"P9","name":"N"}]})")));
  // The same field is accepted as text in ServePage(), so it is the type that makes this answer
  // unreadable, not its value.
  s.fp.On("POST", kStats, fake::Answer::Json(Ok(R"({"P9":{"error":4}})")));  // a number: undecodable
  s.fp.On("POST", kBilling, fake::Answer::Json("oops", 500));
  auto r = s.Run({"project", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Columns that could not be filled get neutral values: 0, an empty text and false. The region is
  // empty because the record has no zone.
  EXPECT_EQ(jsonv::Write(Data(r.out).get("projects")->as_array().at(0)),
            R"({"project_id":"P9","project_name":"N","region":"","failed_task_count":0,)"
            R"("billing_group":"","is_arrears":false,"current":false})");
}

TEST(ProjectLs, ZoneMatching) {
  projecttest::Session s;
  s.Config();
  ServePage(s.fp);
  // The zone may be given by its Chinese name with blanks around it. It replaces the current
  // region in the headers of both requests, and the output shows the English name, following the
  // language setting.
  auto r = s.Run({"project", "ls", "--output", "json", "--zone", "  北京 "});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(s.fp.Requests(kList).at(0).Header("X-Zone"), "bj");
  EXPECT_EQ(s.fp.Requests(kStats).at(0).Header("X-Zone"), "bj");
  EXPECT_EQ(Data(r.out).get("zone")->as_string(), "Beijing");

  // Known to the built-in table but not available to the user.
  auto bad = s.Run({"project", "ls", "--output", "json", "--zone", "Guizhou"});
  EXPECT_EQ(bad.exit_code, 2);
  // The refusal repeats the zone as it was typed, so the user can see which value was meant.
  EXPECT_THAT(bad.out, HasSubstr(R"("business_code": 41203)"));
  EXPECT_THAT(bad.out, HasSubstr(R"("zone": "Guizhou")"));
}

TEST(ProjectLs, FetchesAndStoresAvailableRegionsWhenEmpty) {
  projecttest::Session s;
  // The later line empties the fixture's list of regions, which makes the command ask the platform
  // for it.
  s.Config("available_regions: []\n");
  ServePage(s.fp);
  // The first entry has no name and a code that says nothing, so QOZ-Center can only come from its
  // value "yq" through the built-in table. The second entry is disabled.
  s.fp.On("GET", "/api/system/vornDict/misc/listByParentCode",
          fake::Answer::Json(Ok(R"([{"code":"c","name":"","value":"yq","sort":1,"enabled":true},
                                    {"code":"gz","name":"GZ","value":"","sort":2,"enabled":false}])")));
  // Region names are matched without regard to case.
  auto r = s.Run({"project", "ls", "--output", "json", "--zone", "qoz-center"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto dict = s.fp.Requests("/api/system/vornDict/misc/listByParentCode");
  ASSERT_EQ(dict.size(), 1u);
  EXPECT_EQ(Q(dict[0], "parentCode"), "core:zone");
  // The fetched list is written to the configuration under its display name, not as the zone code.
  EXPECT_THAT(s.env.ReadConfig(), HasSubstr("available_regions:\n  - QOZ-Center\n"));
}

TEST(ProjectLs, Errors) {
  struct Case {
    const char* name;
    std::string extra_config;
    bool logged_in;
    std::vector<std::string> args;
    int exit_code;
    std::string want;
  } cases[] = {
      {"not logged in", "", false, {}, 3, R"("business_code": 41201)"},
      {"role case-sensitive", "", true, {"--role", "Leader"}, 2, R"("business_code": 41207)"},
      {"no current region", "current_region: \"\"\n", true, {}, 2, R"("business_code": 41202)"},
      {"bad json input", "", true, {"--json", "{"}, 7, "JSON 入参解析失败: invalid JSON input"},
  };
  // Unlike a zone, a role must match in case, so "Leader" is refused. The empty current_region
  // comes after the fixture's line and wins.
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config(c.extra_config, c.logged_in);
    ServePage(s.fp);
    std::vector<std::string> args = {"project", "ls", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    // The platform is ready to answer, so a count of zero shows that the command stopped by itself
    // before asking for the list.
    EXPECT_EQ(s.fp.Count("GET", kList), 0u) << c.name;
  }
}

TEST(ProjectLs, ListFailures) {
  projecttest::Session s;
  s.Config();
  // The status is a text where the command expects another type. One such record fails the whole
  // listing, in contrast to the statistics and billing answers, whose errors are passed over.
  s.fp.On("GET", kList, fake::Answer::Json(Ok(R"({"total":1,"records":[{"code":"P1","status":"1"}]})")));
  auto r = s.Run({"project", "ls", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_THAT(r.out, HasSubstr(R"("business_code": 99999)"));
  EXPECT_THAT(r.out, HasSubstr("unmarshal project list: "));
}

}  // namespace

namespace {

TEST(ProjectGroup, HelpAndSchemas) {
  projecttest::Session s;
  s.Config();
  auto h = s.Run({"project", "--help"});
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_THAT(h.out, HasSubstr("Manage VORN Cloud projects: ls, switch, current, detail, tags, omics, and omics_tools."));
  for (const char* sub : {"ls", "current", "detail", "switch"}) {
    // The pattern wants the name at the start of a line, indented by two blanks and followed by
    // more, so a mention in the sentence above does not count.
    EXPECT_THAT(h.out, testsupport::ContainsRegex(std::string("\n  ") + sub + " +")) << sub;
  }
  auto sc = s.Run({"project", "ls", "--schema"});
  EXPECT_EQ(sc.exit_code, 0);
  EXPECT_THAT(sc.out, HasSubstr(R"("command": "project ls")"));
  EXPECT_THAT(sc.out, HasSubstr("Total matching projects"));
  auto d = s.Run({"project", "detail", "--describe"});
  EXPECT_EQ(d.exit_code, 0);
  EXPECT_THAT(d.out, HasSubstr("[optional] Project code (defaults to current project)"));
  // Help, schema and description are all produced locally, without a single request to the
  // platform.
  EXPECT_EQ(s.fp.Requests().size(), 0u);
}

}  // namespace
