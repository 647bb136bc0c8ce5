/*
 * Runs the project create command against a fake platform and checks what it sends, prints and
 * leaves in the configuration. A test writes the configuration, sets the platform's answers, calls
 * Run, and then reads the logged requests, the output and the config file. The order matters:
 * answers a test changes are set after Platform(), and a configuration to compare with is read
 * before Run. A successful creation looks up the billing group, then tags and omics if given,
 * saves once, asks for the detail and makes the new project current.
 */
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "project_fixture.h"
#include "support/held_lock.h"
#include "support/regex_matchers.h"

namespace {

using projecttest::Data;
using projecttest::Ok;
using testing::HasSubstr;

constexpr const char* kGroups = "/api/billing/vornBilling/listByUser";
// One path serves both dictionaries; only the parentCode query parameter tells them apart.
constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kSave = "/api/project/vornProject/saveProject";
constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";
// Expected on standard error, word for word, when a creation moves the user away from a project
// whose container session is still in the configuration.
constexpr const char* kWarning =
    "warning: 已清除上一个上下文的在线容器会话；该容器仍在运行，如需释放请切回原项目后执行 vorn terminal close --force\n";
// Extra configuration lines for a user with an open container session and a working directory
// below /Files, so a test can see which of these keys a creation resets.
constexpr const char* kTerminal =
    "current_user: carol\ndata_cwd: /Files/deep\nterminal_url: https://t.example/x\nterminal_token: tt\n"
    "terminal_task_id: 9\nterminal_workspace_id: w\nterminal_workspace_status: running\n";

// The blanks around "research" are deliberate: "-b research" must still find BG7, so names are
// compared trimmed. Case still counts, as "RESEARCH" is refused.
constexpr const char* kGroupList = R"([{"name":"Other","code":"BG0"},{"name":" research ","code":"BG7"}])";
// Items are split at "|". Genomics stands in both categories, so a bare "Genomics" has two
// possible sources and must still give one tag.
constexpr const char* kTagDict = R"([
    {"name":"Omics","value":"Epigenomics|Genomics|spatial_omics","sort":1,"enabled":true},
    {"name":"Disease","value":"Genomics|Cancer","sort":2,"enabled":true}])";
// The second entry has an empty value, so "spatial omics" can only match through the part of its
// code after "omics_tech:". The first entry has a value, and there its items count and the name
// does not: "genome" is accepted, "genomics" is refused.
constexpr const char* kOmicsDict = R"([
    {"code":"omics_tech:Genomics","name":"Genomics","value":"genome|DNA-seq","sort":1,"enabled":true},
    {"code":"omics_tech:Spatial Omics","name":"Spatial","value":"","sort":2,"enabled":true}])";

// A platform that knows the groups and both dictionaries and creates P9.
void Platform(fake::FakePlatform& fp, const std::string& detail = R"({"code":"P9","name":"New","zone":"yq",
    "createTime":"2026-06-25 10:00:00","projectLeader":{"user":{"username":"dora"}}})") {
  fp.On("GET", kGroups, fake::Answer::Json(Ok(kGroupList)));
  fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "public_libaray_tag"}}, {fake::Answer::Json(Ok(kTagDict))}});
  fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "omics_tech"}}, {fake::Answer::Json(Ok(kOmicsDict))}});
  // The new code comes back with blanks around it. The detail request and the configuration must
  // both use plain "P9".
  fp.On("POST", kSave, fake::Answer::Json(Ok(R"(" P9 ")")));
  fp.On("GET", kDetail, fake::Answer::Json(Ok(detail)));
}

std::vector<std::string> Paths(const fake::FakePlatform& fp) {
  std::vector<std::string> out;
  for (const auto& r : fp.Requests()) {
    // Adds the parentCode to a dictionary path, so an expected list shows which dictionary was
    // read and in which order. Every logged dictionary request must carry that parameter with at
    // least one value.
    out.push_back(r.path == kDict ? std::string(kDict) + "?" + r.query.at("parentCode")[0] : r.path);
  }
  return out;
}

TEST(ProjectCreate, WithTagsOmicsAndDescription) {
  projecttest::Session s;
  s.Config(kTerminal);
  Platform(s.fp);
  // Mixes the ways to give several values: comma lists, repeated flags, and -t beside --tag.
  // "Omics:Spatial-Omics" names its category and still finds "spatial_omics", so an item is
  // matched without regard to case or to "-" against "_".
  auto r = s.Run({"project", "create", "-n", " New ", "-b", "research  ", "-d", "about", "-t",
                  "Epigenomics, Genomics", "--tag", "Omics:Spatial-Omics", "--omics", "dna seq,omics_tech:Genomics",
                  "--omics", "spatial omics", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, kWarning);
  // The exact order of all requests. Each dictionary is read once, however many values are checked
  // against it, and the save comes only after all the look-ups.
  EXPECT_EQ(Paths(s.fp), (std::vector<std::string>{kGroups, std::string(kDict) + "?public_libaray_tag",
                                                   std::string(kDict) + "?omics_tech", kSave, kDetail}));
  auto saves = s.fp.Requests(kSave);
  ASSERT_EQ(saves.size(), 1u);
  // The name is sent with its blanks, while the billing group is sent as the code that was found.
  // Values turn into the dictionary's own spelling. "dna seq" matches the item DNA-seq and becomes
  // omics_tech:Genomics, which the next value names again: duplicates are kept, in input order.
  EXPECT_EQ(saves[0].body,
            R"({"name":" New ","zone":"yq","billingProject":{"billing":{"code":"BG7"}},"description":"about",)"
            R"("projectExtra":{"detail":{"tags":["Epigenomics","Genomics","spatial_omics"],)"
            R"("researchDirections":["omics_tech:Genomics","omics_tech:Genomics","omics_tech:Spatial Omics"]}}})");
  EXPECT_EQ(saves[0].Header("X-Domain-Code"), "P1");  // the project from before the change
  EXPECT_EQ(saves[0].Header("X-Zone"), "yq");
  EXPECT_EQ(projecttest::Q(s.fp.Requests(kDetail)[0], "code"), "P9");

  // Name and billing group are shown as typed, although the detail says "New". Owner and time come
  // from the detail, and the time is turned into UTC: 10:00:00 becomes 02:00:00Z, eight hours
  // earlier.
  EXPECT_EQ(jsonv::Write(Data(r.out)),
            R"({"project_id":"P9","project_name":" New ","region":"QOZ-Center","billing_group":"research  ",)"
            R"("description":"about","tags":["Epigenomics","Genomics","spatial_omics"],)"
            R"("create_time":"2026-06-25T02:00:00Z","owner":"dora"})");
  EXPECT_THAT(r.out, HasSubstr("\"message\": \"项目创建成功\""));
  // Moving from P1 to P9 resets what belonged to the old project: data_cwd goes from /Files/deep
  // back to /Files, and the terminal keys are emptied.
  std::string cfg = s.env.ReadConfig();
  EXPECT_THAT(cfg, HasSubstr("current_project: P9\n"));
  EXPECT_THAT(cfg, HasSubstr("data_cwd: /Files\n"));
  EXPECT_THAT(cfg, HasSubstr("terminal_token: \"\"\n"));
  EXPECT_THAT(cfg, HasSubstr("terminal_url: \"\"\n"));
}

TEST(ProjectCreate, PlainProjectAndDetailFailure) {
  projecttest::Session s;
  s.Config("current_user: carol\nlang: zh\n");
  Platform(s.fp);
  // Set after Platform() so that it replaces the good detail answer. The project exists by then,
  // so a failed detail must not turn the command into a failure.
  s.fp.On("GET", kDetail, fake::Answer::Json("{}", 500));
  auto r = s.Run({"project", "create", "--json", R"({"name":"N","billing_group":"Other","tag":[],"omics":""})",
                  "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");  // no container session to clear
  // An empty tag list and an empty omics text count as not given, so there is nothing to check and
  // no dictionary is read.
  EXPECT_EQ(s.fp.Count("GET", kDict), 0u);
  // The description is sent even when empty, but projectExtra is left out altogether when there
  // are neither tags nor omics.
  EXPECT_EQ(s.fp.Requests(kSave)[0].body,
            R"({"name":"N","zone":"yq","billingProject":{"billing":{"code":"BG0"}},"description":""})");
  jsonv::Value d = Data(r.out);
  EXPECT_EQ(jsonv::Write(*d.get("tags")), "[]");
  // Without a detail the owner falls back to current_user from the configuration.
  EXPECT_EQ(d.get("owner")->as_string(), "carol");
  // The "lang: zh" line comes after the fixture's "lang: en" and wins, so the region is shown by
  // its Chinese name.
  EXPECT_EQ(d.get("region")->as_string(), "QOZ-云杉");
  // With no creation time from the platform the command supplies one itself. Its value differs
  // from run to run, so only the form is checked.
  EXPECT_THAT(d.get("create_time")->as_string(), testsupport::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"));
}

TEST(ProjectCreate, TableForms) {
  struct Case {
    std::vector<std::string> extra;
    std::string detail;
    std::string want;
  } cases[] = {
      {{"-d", "about"},
       R"({"code":"P9","createTime":"2026-06-25 10:00:00","projectLeader":{"user":{"username":"dora"}}})",
       "\n项目创建成功\n\n"
       "+--------------+--------------------+\n"
       "|Description   |              about |\n"
       "|Project ID    |                 P9 |\n"
       "|Project Name  |                  N |\n"
       "|Region        |         QOZ-Center |\n"
       "|Billing Group |              Other |\n"
       "|Owner         |               dora |\n"
       "|Create Time   |2026-06-25 10:00:00 |\n"
       "+--------------+--------------------+\n"},
      {{}, R"({"code":"P9","createTime":" 25/06/2026 ","projectLeader":{"user":null}})",
       "\n项目创建成功\n\n"
       "+--------------+-----------+\n"
       "|Project ID    |        P9 |\n"
       "|Project Name  |         N |\n"
       "|Region        |QOZ-Center |\n"
       "|Billing Group |     Other |\n"
       "|Owner         |     carol |\n"
       "|Create Time   |25/06/2026 |\n"
       "+--------------+-----------+\n"},
  };
  // The first case has a description and a complete detail; the second has neither a description,
  // and so no such row, nor a usable owner, which becomes carol. The table shows the platform's
  // time unconverted, unlike JSON: even " 25/06/2026 " is only trimmed. The value column is as
  // wide as its longest value plus one blank, so 19 characters give 20 dashes.
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config("current_user: carol\n");
    Platform(s.fp, c.detail);
    std::vector<std::string> args = {"project", "create", "-n", "N", "-b", "Other"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = s.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, c.want);
  }
}

TEST(ProjectCreate, NDJSONIsOnePayloadLine) {
  projecttest::Session s;
  s.Config();
  Platform(s.fp);
  auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::stringstream ss(r.out);
  std::vector<std::string> lines;
  // getline drops the line ends and yields no extra entry for the final one, so the two expected
  // lines are the project and the closing summary.
  for (std::string l; std::getline(ss, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  EXPECT_THAT(lines[0], HasSubstr(R"("project_id":"P9")"));
  EXPECT_EQ(lines[1], R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})");
}

// Checks stop at the first failure in the order billing group, tag, omics,
// and nothing is created or saved.
TEST(ProjectCreate, FailuresInOrderSendNothingAfter) {
  // The number of requests shows how far the checks got: one for the groups, plus one for each
  // dictionary read. "omics code case" gives no tag, so it stops at two where "omics" needs three.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string want;
    size_t requests;
  } cases[] = {
      {"group", {"-b", "RESEARCH", "-t", "Nope", "--omics", "nope"}, 5,
       R"("error": "billing group \"RESEARCH\" not found")", 1},
      {"tag", {"-b", "research", "-t", "Genomics", "-t", "omics:Genomics", "--omics", "nope"}, 2,
       R"("error": "tag \"omics:Genomics\" is not a preset value")", 2},
      {"omics", {"-b", "research", "-t", "Disease:cancer", "--omics", "genome, genomics"}, 2,
       R"("omics": "genomics")", 3},
      {"omics code case", {"-b", "research", "--omics", "omics_tech:genomics"}, 2,
       R"("error": "omics \"omics_tech:genomics\" is not a preset value")", 2},
  };
  // The refused values differ from good ones mainly in case. Category prefixes and full codes must
  // match exactly, so "omics:Genomics" and "omics_tech:genomics" fail, while "Disease:cancer"
  // passes the tag check because only its item is in another case.
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config(kTerminal);
    Platform(s.fp);
    const std::string before = s.env.ReadConfig();
    std::vector<std::string> args = {"project", "create", "-n", "N", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name << r.out;
    EXPECT_EQ(s.fp.Requests().size(), c.requests) << c.name;
    EXPECT_EQ(s.fp.Count("POST", kSave), 0u) << c.name;
    EXPECT_EQ(s.env.ReadConfig(), before) << c.name;
    // The configuration does hold a container session, so an empty standard error shows that the
    // warning waits for a real change of project.
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// A dictionary entry of 60,000 items is more than a listing shows, but the
// tag and omics checks read it whole: the last item is found, an unknown
// value is still refused.
TEST(ProjectCreate, ChecksReadDictionariesOfManyItems) {
  std::string tags = R"([{"name":"Big","value":")";
  std::string omics = R"([{"code":"omics_tech:Big","name":"Big","value":")";
  // Gives t0 to t59999, each followed by "|", so the value ends in a separator. The unknown t60000
  // and o60000 lie just one past the last item.
  for (int i = 0; i < 60000; ++i) {
    tags += "t" + std::to_string(i) + "|";
    omics += "o" + std::to_string(i) + "|";
  }
  tags += R"(","enabled":true}])";
  omics += R"(","enabled":true}])";
  // Holds the two texts by reference, so it may only be called once they are complete. It stands
  // in for Platform(), whose dictionaries are small.
  const auto platform = [&](fake::FakePlatform& fp) {
    fp.On("GET", kGroups, fake::Answer::Json(Ok(kGroupList)));
    fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "public_libaray_tag"}}, {fake::Answer::Json(Ok(tags))}});
    fp.AddRule(fake::Rule{"GET", kDict, {{"parentCode", "omics_tech"}}, {fake::Answer::Json(Ok(omics))}});
    fp.On("POST", kSave, fake::Answer::Json(Ok(R"("P9")")));
    fp.On("GET", kDetail, fake::Answer::Json(Ok(R"({"code":"P9","name":"N","zone":"yq"})")));
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string want;
  } cases[] = {
      {"found", {"-t", "Big:T59999", "-t", "t0", "--omics", "O59999"}, 0,
       R"("projectExtra":{"detail":{"tags":["t59999","t0"],"researchDirections":["omics_tech:Big"]}})"},
      {"unknown tag", {"-t", "t60000"}, 2, R"("error": "tag \"t60000\" is not a preset value")"},
      {"unknown omics", {"--omics", "o60000"}, 2, R"("error": "omics \"o60000\" is not a preset value")"},
  };
  // "Big:T59999" comes back as t59999, the dictionary's spelling, while the omics item O59999 is
  // replaced by the code of the entry that holds it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    platform(s.fp);
    std::vector<std::string> args = {"project", "create", "-n", "N", "-b", "research", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    if (c.exit_code == 0) {
      // Must stop the test on a mismatch, as the next line takes the first request without
      // checking that there is one.
      ASSERT_EQ(s.fp.Requests(kSave).size(), 1u);
      EXPECT_THAT(s.fp.Requests(kSave)[0].body, HasSubstr(c.want));
    } else {
      EXPECT_THAT(r.out, HasSubstr(c.want));
      EXPECT_EQ(s.fp.Count("POST", kSave), 0u);
    }
  }
  // The listing of the same dictionary is refused for its rows.
  projecttest::Session s;
  s.Config();
  platform(s.fp);
  // Each item would be a row of its own, so 60000 items pass the limit of 50000. Without --output
  // json the error goes to standard error.
  auto r = s.Run({"project", "tags"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_THAT(r.err, HasSubstr("unmarshal dict: too many rows: more than 50000 in one listing"));
}

TEST(ProjectCreate, InputAndSessionFailures) {
  struct Case {
    const char* name;
    std::string config;
    bool logged_in;
    std::vector<std::string> args;
    int exit_code;
    std::string want;
  } cases[] = {
      {"not logged in", "", false, {"-n", "N", "-b", "Other"}, 3, R"("business_code": 40205)"},
      {"no name", "", true, {"-b", "Other"}, 2, R"("business_code": 40201)"},
      {"name not text", "", true, {"--json", R"({"name":5,"billing_group":"Other"})"}, 2, R"("business_code": 40201)"},
      {"kebab group key ignored", "", true, {"--json", R"({"name":"N","billing-group":"Other"})"}, 2,
       R"("business_code": 40201)"},
      {"bad json", "", true, {"--json", "[1]"}, 2, R"("error": "JSON 入参解析失败: )"},
      {"no region", "current_region: \"\"\n", true, {"-n", "N", "-b", "Other"}, 2, R"("business_code": 40203)"},
  };
  // JSON input is taken strictly: a number is not turned into a name, and "[1]" is refused
  // although it is valid JSON, because it is not an object. "no region" works because its empty
  // current_region follows the fixture's line and wins.
  for (const auto& c : cases) {
    projecttest::Session s;
    s.Config(c.config, c.logged_in);
    Platform(s.fp);
    std::vector<std::string> args = {"project", "create", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name;
    // All these cases are settled from the arguments and the configuration alone, before the
    // platform is asked anything.
    EXPECT_EQ(s.fp.Requests().size(), 0u) << c.name;
  }
}

TEST(ProjectCreate, SaveAnswers) {
  struct Case {
    const char* name;
    fake::Answer answer;
    int exit_code;
    std::string want;
  } cases[] = {
      {"insufficient balance", fake::Answer::Code(40202, "no money"), 1, R"("business_code": 40202)"},
      {"unknown code", fake::Answer::Code(777, "x"), 7, R"("business_code": 40099)"},
      {"null", fake::Answer::Json(Ok("null")), 2, R"("error": "saveProject returned empty project code")"},
      {"absent", fake::Answer::Json(R"({"code":0})"), 2, R"("error": "saveProject returned empty project code")"},
      {"blank", fake::Answer::Json(Ok(R"("  ")")), 2, R"("error": "saveProject returned empty project code")"},
      {"number", fake::Answer::Json(Ok("12")), 2, R"("error": "unmarshal saveProject response: )"},
      // It would become the current project and split every later request.
      {"control characters", fake::Answer::Json(Ok(R"("P9\r\nX-Pad: 1")")), 2,
       R"("error": "project code \"P9\\r\\nX-Pad: 1\" from the server holds control characters")"},
  };
  // A known platform code such as 40202 is passed on, an unknown one such as 777 is reported as
  // 40099. Null, absent and blank data all count as an empty project code, while a number is a
  // decoding error and is not turned into text.
  for (auto& c : cases) {
    projecttest::Session s;
    s.Config(kTerminal);
    Platform(s.fp);
    // Replaces the good save answer from Platform(), so it has to come after that call.
    s.fp.On("POST", kSave, c.answer);
    const std::string before = s.env.ReadConfig();
    auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << r.out << r.err;
    EXPECT_THAT(r.out, HasSubstr(c.want)) << c.name << r.out;
    EXPECT_EQ(s.fp.Count("POST", kSave), 1u) << c.name;  // never sent twice
    EXPECT_EQ(s.fp.Count("GET", kDetail), 0u) << c.name;
    // Without a usable code there is nothing to switch to, so the old project and its container
    // session stay.
    EXPECT_EQ(s.env.ReadConfig(), before) << c.name;
  }
}

TEST(ProjectCreate, SaveIsNotRetriedAfterANetworkFailure) {
  projecttest::Session s;
  s.Config();
  Platform(s.fp);
  // The body alone would be a good answer; the 503 status must outweigh it. A repeated save could
  // create a second project.
  s.fp.On("POST", kSave, fake::Answer::Json(Ok(R"("P9")"), 503));
  auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  EXPECT_EQ(s.fp.Count("POST", kSave), 1u);
}

TEST(ProjectCreate, SaveGoesOutOnceWhenTheServerHangsUp) {
  // The server keeps connections alive and hangs up on the creation without
  // answering. The look-up before it leaves an idle connection behind; sent
  // on that one, the creation would go out a second time on a new connection
  // when the reused one turned out dead.
  fake::Options keep_alive = fake::Options::Raw();
  keep_alive.keep_alive = true;
  projecttest::Session s(keep_alive);
  s.Config();
  Platform(s.fp);
  fake::Answer hang_up;
  hang_up.misbehave = fake::Misbehave::CloseBeforeAnswer;
  s.fp.On("POST", kSave, hang_up);
  const std::string before = s.env.ReadConfig();
  auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "json", "--debug"});
  // A connection dropped without an answer exits with 8, where a 503 answer exits with 7.
  EXPECT_EQ(r.exit_code, 8) << r.out << r.err;
  // Exactly one save after the group look-up, and no detail request, since no code was received.
  EXPECT_EQ(Paths(s.fp), (std::vector<std::string>{kGroups, kSave})) << r.err;
  EXPECT_EQ(s.env.ReadConfig(), before);
}

TEST(ProjectCreate, SameCodeKeepsContainerSession) {
  projecttest::Session s;
  // The later current_project line overrides the fixture's P1, so the code the platform returns is
  // already the current one.
  s.Config(std::string(kTerminal) + "current_project: P9\n");
  Platform(s.fp);
  auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  std::string cfg = s.env.ReadConfig();
  EXPECT_THAT(cfg, HasSubstr("terminal_token: tt\n"));
  // The working directory goes back to /Files even when the project stays the same; only the
  // container session is kept.
  EXPECT_THAT(cfg, HasSubstr("data_cwd: /Files\n"));
}

TEST(ProjectCreate, ConfigSaveFailureNamesTheCreatedProject) {
  projecttest::Session s;
  s.Config(kTerminal);
  Platform(s.fp);
  const std::string before = s.env.ReadConfig();
  // Taken once Config has written the file, and held to the end of the test so that both runs fail
  // to save. The failure comes after the platform has created P9, so the command must report the
  // code or the user would lose track of it.
  testsupport::HeldLock lock((s.env.home() / ".vorn" / "config.yaml.lock").string());
  auto r = s.Run({"project", "create", "-n", "N", "-b", "Other", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr(R"("business_code": 40201)"));
  EXPECT_THAT(r.out, HasSubstr(R"("project_id": "P9")"));
  // Leaves the cause of the failure open and fixes only the text around it.
  EXPECT_THAT(r.out, testsupport::ContainsRegex(
                         R"re("error": "save config: [^"]*\(project P9 was created on the platform\)")re"));
  EXPECT_THAT(r.out, HasSubstr("vorn project switch --id P9"));
  // Has to stand before the second run, which sends a creation of its own.
  EXPECT_EQ(s.fp.Count("POST", kSave), 1u);
  EXPECT_EQ(s.env.ReadConfig(), before);

  auto table = s.Run({"project", "create", "-n", "N", "-b", "Other"});
  EXPECT_THAT(table.err, HasSubstr("hint: project P9 was created on the platform; do not create it again"));
}

}  // namespace
