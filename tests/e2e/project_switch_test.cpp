/*
 * Runs "project switch" against a fake server and checks three things: the calls made, the printed
 * result and the config file left behind. With --id the project's detail is asked for first, and
 * the paged project list is the fallback; --name is matched against the list. A successful switch
 * writes the new project, resets data_cwd and, when the project really changes, empties the
 * container keys with a warning on stderr. A refused switch must leave the old project in the
 * config. Answers and config have to be in place before Run, and ReadConfig is called after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "support/regex_matchers.h"

namespace {

using projecttest::Data;
using projecttest::Ok;
using projecttest::Q;
using testing::HasSubstr;

constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";
constexpr const char* kList = "/api/project/vornProject/userPageProjects";
// The text says that the previous context's container session was cleared, that the container
// still runs, and that to release it one switches back and runs the close command. It is compared
// with the whole of stderr, so the final newline counts.
constexpr const char* kWarning =
    "warning: 已清除上一个上下文的在线容器会话；该容器仍在运行，如需释放请切回原项目后执行 vorn terminal close --force\n";
// Config lines describing a running container session, with data_cwd below /Files so that its
// reset can be seen.
constexpr const char* kTerminal =
    "data_cwd: /Files/deep\nterminal_url: https://t.example/task-p1-x\nterminal_token: tt\nterminal_task_id: 9\n"
    "terminal_workspace_id: w\nterminal_workspace_status: running\n";

// Ties an answer to one project code. A switch may ask for the detail of both the new and the
// previous project, and each needs its own answer.
fake::Rule DetailFor(const std::string& code, fake::Answer a) {
  return fake::Rule{"GET", kDetail, {{"code", code}}, {std::move(a)}};
}

// The P2 rule serves the switch itself, and the P1 rule supplies the previous project's name,
// which the config does not give. When --id and --name are both present, --id decides, so the list
// is never asked for.
TEST(ProjectSwitch, ByCodeResetsCwdAndContainerKeys) {
  projecttest::Session s;
  s.Config(kTerminal);
  s.fp.AddRule(DetailFor("P2", fake::Answer::Json(Ok(R"({"code":"P2","name":"Beta","zone":"yq"})"))));
  s.fp.AddRule(DetailFor("P1", fake::Answer::Json(Ok(R"({"code":"P1","name":"Alpha","zone":"yq"})"))));
  auto r = s.Run({"project", "switch", "--id", "P2", "--name", "ignored", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, kWarning);
  EXPECT_EQ(s.fp.Count("GET", kList), 0u);
  jsonv::Value d = Data(r.out);
  EXPECT_EQ(d.get("previous_project")->as_string(), "P1");
  EXPECT_EQ(d.get("previous_project_name")->as_string(), "Alpha");
  EXPECT_EQ(d.get("current_project")->as_string(), "P2");
  EXPECT_EQ(d.get("current_project_name")->as_string(), "Beta");
  EXPECT_EQ(d.get("current_region")->as_string(), "yq");
  // JSON output carries the time with a T and a Z, such as 2026-01-01T10:00:00Z; the table prints
  // it with a blank between date and time and no Z.
  EXPECT_THAT(d.get("switch_time")->as_string(), testsupport::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
  EXPECT_THAT(r.out, HasSubstr(R"("message": "project switched successfully")"));
  std::string cfg = s.env.ReadConfig();
  EXPECT_THAT(cfg, HasSubstr("current_project: P2\n"));
  EXPECT_THAT(cfg, HasSubstr("data_cwd: /Files\n"));
  // The container keys stay in the file with empty values; they are not removed.
  EXPECT_THAT(cfg, HasSubstr("terminal_token: \"\"\n"));
  EXPECT_THAT(cfg, HasSubstr("terminal_workspace_status: \"\"\n"));
}

// Switching to the project already in use keeps the container session and prints no warning, yet
// data_cwd still goes back to /Files.
TEST(ProjectSwitch, SameProjectKeepsContainerKeys) {
  projecttest::Session s;
  s.Config(kTerminal);
  s.fp.AddRule(DetailFor("P1", fake::Answer::Json(Ok(R"({"code":"P1","name":"Alpha","zone":"yq"})"))));
  auto r = s.Run({"project", "switch", "--id", "P1"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.fp.Count("GET", kDetail), 1u);  // the previous name is not asked for
  EXPECT_THAT(r.out, testing::StartsWith("\nproject switched successfully\n\n"));
  // The previous project appears as its bare code because its name was not fetched, while the
  // current one has its name in brackets.
  EXPECT_THAT(r.out, testsupport::ContainsRegex("\\|Previous Project +\\| +P1 \\|"));
  EXPECT_THAT(r.out, testsupport::ContainsRegex("\\|Current Project +\\| +P1 \\(Alpha\\) \\|"));
  EXPECT_THAT(r.out, testsupport::ContainsRegex("\\|Switch Time +\\| *[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} \\|"));
  std::string cfg = s.env.ReadConfig();
  EXPECT_THAT(cfg, HasSubstr("data_cwd: /Files\n"));
  EXPECT_THAT(cfg, HasSubstr("terminal_token: tt\n"));
}

// With no container keys in the config there is nothing to clear, so stderr stays empty even
// though the project changes. An empty previous project is reported as an empty string.
TEST(ProjectSwitch, NoWarningWithoutContainerSession) {
  projecttest::Session s;
  s.Config("current_project: \"\"\n");
  s.fp.AddRule(DetailFor("P2", fake::Answer::Json(Ok(R"({"code":"P2","name":"Beta"})"))));
  auto r = s.Run({"project", "switch", "-i", "P2", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Data(r.out).get("previous_project")->as_string(), "");
  EXPECT_EQ(Data(r.out).get("current_region")->as_string(), "");  // a detail without zone passes
}

TEST(ProjectSwitch, FallbackToListAndByName) {
  // P7's name only begins with the wanted one, and P8 and P9 share theirs, so an exact match must
  // skip P7 and take P8 as the first. The blanks in " P8 " are ignored when codes are compared but
  // kept in the output.
  constexpr const char* kPage = R"({"total":3,"records":[
      {"code":"P7","name":"基因组分析 2","zone":"yq"},
      {"code":" P8 ","name":"基因组分析","zone":"yq"},
      {"code":"P9","name":"基因组分析","zone":"yq"}]})";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    fake::Answer detail;
    int exit_code;
    std::string want;
    // A 403 on the detail is final and makes no list call; an empty or failed detail leads to one.
    size_t list_calls;
  } cases[] = {
      {"detail refused with 403", {"--id", "P8"}, fake::Answer::Json(R"({"code":403})", 403), 4,
       R"("error": "current user has no access to project P8")", 0},
      {"detail empty, found in the list by trimmed code", {"--id", "P8 "}, fake::Answer::Json(Ok("{}")), 0,
       R"("current_project": " P8 ")", 1},
      {"detail fails, not in the list", {"--id", "P404"}, fake::Answer::Json("{}", 500), 5,
       R"("error": "project P404 not found")", 1},
      {"by exact name: first match", {"--name", "基因组分析"}, fake::Answer::Json("{}", 500), 0,
       R"("current_project": " P8 ")", 1},
      {"name matches only whole", {"--name", "基因组"}, fake::Answer::Json("{}", 500), 5,
       R"("error": "no project with exact name \"基因组\" in region yq")", 1},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", kDetail, c.detail);
    s.fp.On("GET", kList, fake::Answer::Json(Ok(kPage)));
    std::vector<std::string> args = {"project", "switch", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    auto list = s.fp.Requests(kList);
    EXPECT_EQ(list.size(), c.list_calls) << c.name;
    if (!list.empty()) {
      EXPECT_EQ(Q(list[0], "limit"), "100");
      // args[1] is the value after the flag. It is sent as typed, so "P8 " keeps its blank in the
      // keyword and is trimmed only for the comparison.
      EXPECT_EQ(Q(list[0], "keyword"), c.args[1]);
      EXPECT_EQ(list[0].Header("X-Zone"), "yq");
    }
  }
}

// The project is looked for on every page, whatever page size the server
// keeps to; a server that ignores the page number is asked twice, not a
// thousand times. Records that carry neither code nor id are told apart by
// the rest of their text.
TEST(ProjectSwitch, FoundOnAnyPageOfAServerWithSmallPages) {
  // Builds a page of three records numbered from first, with a total of 9, so the full list takes
  // three pages although the command asks for larger ones. Without codes a record holds just its
  // name and zone.
  auto page = [](int first, bool with_code) {
    std::string records;
    for (int i = first; i < first + 3; ++i) {
      if (i > first) records += ",";
      const std::string code = with_code ? R"("code":"P)" + std::to_string(i) + R"(",)" : "";
      records += "{" + code + R"("name":"gene )" + std::to_string(i) + R"(","zone":"yq"})";
    }
    return fake::Answer::Json(Ok(R"({"total":9,"records":[)" + records + "]}"));
  };
  struct Case {
    const char* name;
    bool ignores_page;
    bool with_code;
    std::string wanted;
    int exit_code;
    std::string want;
    size_t list_calls;
  } cases[] = {
      {"on the third page", false, true, "gene 8", 0, R"("current_project": "P8")", 3},
      {"nowhere", false, true, "gene 10", 5, R"("error": "no project with exact name \"gene 10\" in region yq")", 3},
      {"nowhere among records without code or id", false, false, "gene 10", 5,
       R"("error": "no project with exact name \"gene 10\" in region yq")", 3},
      {"server ignoring page", true, true, "gene 8", 5,
       R"("error": "no project with exact name \"gene 8\" in region yq")", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    // The detail always fails here, so the project can only be found through the list.
    s.fp.On("GET", kDetail, fake::Answer::Json("{}", 500));
    if (c.ignores_page) {
      // Every page number gets records 1 to 3. The second call brings nothing new and must end the
      // search, even though the total of 9 has not been reached.
      s.fp.On("GET", kList, page(1, c.with_code));
    } else {
      for (int n = 1; n <= 3; ++n) {
        // Page n starts at 3n-2, that is at 1, 4 and 7. So gene 8 is on the third page, and gene
        // 10 is on none.
        s.fp.AddRule({"GET", kList, {{"page", std::to_string(n)}}, {page(3 * n - 2, c.with_code)}});
      }
    }
    auto r = s.Run({"project", "switch", "--output", "json", "--name", c.wanted});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want));
    EXPECT_EQ(s.fp.Requests(kList).size(), c.list_calls);
  }
}

// Each refusal must leave P1 as the current project. An id given as a JSON number counts as no id
// at all, and JSON input that is an array fails as a parse error with exit code 7.
TEST(ProjectSwitch, Refusals) {
  struct Case {
    const char* name;
    std::string extra_config;
    bool logged_in;
    std::vector<std::string> args;
    int exit_code;
    std::string want;
  } cases[] = {
      {"other region", "", true, {"--id", "P2"}, 2,
       R"("error": "project P2 does not belong to current region yq")"},
      {"not logged in", "", false, {"--id", "P2"}, 3, R"("business_code": 41006)"},
      {"no region", "current_region: \"\"\n", true, {"--id", "P2"}, 2, R"("business_code": 41004)"},
      {"neither id nor name", "", true, {"--json", R"({"id":123})"}, 2, R"("business_code": 41005)"},
      {"unreadable json", "", true, {"--json", "[1]"}, 7, R"("error": "failed to parse JSON input: )"},
  };
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config(c.extra_config, c.logged_in);
    // The answer's zone bj differs from the session's region yq, which is what the first case is
    // refused for. The other cases fail for their own reasons although a detail is on offer.
    s.fp.On("GET", kDetail, fake::Answer::Json(Ok(R"({"code":"P2","name":"Beta","zone":"bj"})")));
    std::vector<std::string> args = {"project", "switch", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    EXPECT_THAT(s.env.ReadConfig(), HasSubstr("current_project: P1\n")) << c.name;
  }
  projecttest::Session s;
  s.Config();
  // A bare word is an error here, while "project current" ignores one. It must be caught before
  // any request goes out, so the count covers all paths.
  auto r = s.Run({"project", "switch", "P2"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("unknown command \"P2\" for \"vorn project switch\""));
  EXPECT_EQ(s.fp.Requests().size(), 0u);
}

// An id inside --json works like --id and ends up in the detail query. --schema prints the
// command's description and succeeds without an id or a name.
TEST(ProjectSwitch, JSONInputAndSchema) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kDetail, fake::Answer::Json(Ok(R"({"code":"P3","name":"Gamma","zone":"yq"})")));
  auto r = s.Run({"project", "switch", "--json", R"({"id":"P3"})", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(Q(s.fp.Requests(kDetail).at(0), "code"), "P3");
  auto sc = s.Run({"project", "switch", "--schema"});
  EXPECT_EQ(sc.exit_code, 0);
  EXPECT_THAT(sc.out, HasSubstr(R"("command": "project switch")"));
}

}  // namespace
