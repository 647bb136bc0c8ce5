// vorn region ls / switch / current against the fake platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "jsonv/json.h"
#include "support/envelope.h"
#include "support/fake_platform.h"
#include "support/held_lock.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace {

using testsupport::ParseOut;
using testsupport::RunResult;
using testsupport::SessionConfig;
using testsupport::SessionOptions;

// Requested by `region ls` when the configuration lists no regions; its answer is then saved, so a
// second run finds the list without a request.
constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
// The project look-up that `region switch` makes in the new region. Its request count tells
// whether a switch got past its own checks.
constexpr const char* kPage = "/api/project/vornProject/userPageProjects";

// A missing, null or non-string member gives "<not text>" rather than "". A check against ""
// therefore passes when the member is present as an empty string, and fails when it was left out.
std::string Str(const jsonv::Value& v, std::string_view key) {
  const jsonv::Value* m = v.get(key);
  return m != nullptr && m->is_string() ? m->as_string() : std::string("<not text>");
}

// `std::getline` drops the newline and yields no extra empty line after a final one, so the size
// is the number of lines written: three ndjson rows and their end line give 4.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// GoogleTest builds a new fixture for each test, so requests and configuration start fresh there.
// Within one test the requests add up over its runs, which the counts below rely on.
class Region : public ::testing::Test {
 protected:
  // `extra` is YAML text that joins the session's own settings, so its lines need their newlines.
  // Call this before `Run`: it points vorn at the fake's address.
  void Write(const std::string& extra, bool logged_in = true) {
    SessionOptions o;
    o.base_url = fp.BaseURL();
    o.logged_in = logged_in;
    o.extra = extra;
    env.WriteConfig(SessionConfig(o));
  }
  // `in` is the text vorn reads on standard input, needed for `--json -`.
  RunResult Run(const std::vector<std::string>& args, const std::string& in = "") { return env.Run(args, in); }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

// A configured list, so the commands have no need of the dictionary. The names differ in kind:
// QOZ-Center is also reached as `yq` or in lower case, while `mars` comes back just as it was
// typed.
constexpr const char* kThree =
    "lang: en\ncurrent_region: 北京\navailable_regions:\n  - 北京\n  - QOZ-Center\n  - mars\n";

TEST_F(Region, LsFormats) {
  Write(kThree);
  auto r = Run({"region", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env_json = ParseOut(r.out);
  const jsonv::Value& data = *env_json.get("data");
  // `jsonv::Write` puts `current` before `name` here although the command prints `name` first, so
  // this comparison covers the values but not the order of members. That takes the search in the
  // raw text.
  EXPECT_EQ(jsonv::Write(data),
            R"({"current_region":"北京","regions":[{"current":true,"name":"北京"},{"current":false,"name":"QOZ-Center"},)"
            R"({"current":false,"name":"mars"}]})");
  // Each row is written name first.
  EXPECT_NE(r.out.find("\"name\": \"mars\",\n        \"current\": false"), std::string::npos) << r.out;
  // The whole list is one page: `page_size` is the number of rows, 3, not a fixed size.
  jsonv::Value meta = *env_json.get("metadata");
  EXPECT_EQ(meta.get("page")->number(), 1);
  EXPECT_EQ(meta.get("page_size")->number(), 3);
  EXPECT_EQ(meta.get("total")->number(), 3);
  // The regions came from the configuration, so the platform was not asked at all.
  EXPECT_EQ(fp.Requests().size(), 0u);

  r = Run({"region", "ls", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = Lines(r.out);
  // Three rows and the end line. The size is asserted first because `lines[1]` and `lines[3]` are
  // read next.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(jsonv::Write(*ParseOut(lines[1]).get("data")), R"({"current":false,"name":"QOZ-Center"})");
  auto end = ParseOut(lines[3]);
  EXPECT_EQ(Str(end, "status"), "end");
  EXPECT_EQ(jsonv::Write(*end.get("summary")), R"({"failed":0,"success":3,"total":3})");

  // Without `--output` the result is a table. `ls` ignores surplus arguments, where `switch`
  // refuses them. The padding counts display columns: 北京 takes 4, so 7 spaces fill the column of
  // 11 that "QOZ-Center " sets.
  r = Run({"region", "ls", "extra", "args"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "+-----------+--------+\n"
            "|NAME       |CURRENT |\n"
            "+-----------+--------+\n"
            "|北京       |*       |\n"
            "|QOZ-Center |        |\n"
            "|mars       |        |\n"
            "+-----------+--------+\n");
}

TEST_F(Region, LsFetchesTheDictionaryOnceAndCachesIt) {
  Write("lang: en\n");
  // Two entries, one of them disabled: the disabled X must appear neither in the listing nor in
  // the saved list.
  fp.On("GET", kDict,
        fake::Answer::Json(R"({"code":0,"data":[{"code":"bj","name":"北京","value":"","enabled":true},)"
                           R"({"code":"x","name":"X","enabled":false}]})"));
  auto r = Run({"region", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With no region chosen, `current_region` is an empty string and no row is marked as current.
  EXPECT_EQ(jsonv::Write(*ParseOut(r.out).get("data")),
            R"({"current_region":"","regions":[{"current":false,"name":"北京"}]})");
  EXPECT_NE(env.ReadConfig().find("available_regions:\n  - 北京\n"), std::string::npos) << env.ReadConfig();
  // The raw query is compared, so the colon of `core:zone` must arrive percent-encoded.
  auto req = fp.Requests().at(0);
  EXPECT_EQ(req.raw_query, "parentCode=core%3Azone");
  EXPECT_FALSE(req.HasHeader("X-Domain-Type"));

  r = Run({"region", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Still 1 after two runs: the second one read the list that the first one saved.
  EXPECT_EQ(fp.Count("GET", kDict), 1u);
}

TEST_F(Region, Errors) {
  // Each row runs with its own configuration and login state. The same missing login has two
  // business codes: 70102 for `ls` and `switch`, 70201 for `current`.
  struct Case {
    const char* name;
    std::string config;
    bool logged_in;
    std::vector<std::string> args;
    int exit_code;
    int business_code;   // 0: not a CLI error
    std::string detail;  // the data's "error"
  } cases[] = {
      {"ls not logged in", "lang: en\n", false, {"region", "ls"}, 3, 70102, "not logged in or token expired"},
      {"switch not logged in", "lang: en\n", false, {"region", "switch", "bj"}, 3, 70102, "not logged in or token expired"},
      {"current not logged in", "lang: en\n", false, {"region", "current"}, 3, 70201, "not logged in or token expired"},
      {"ls without regions", "lang: en\n", true, {"region", "ls"}, 5, 70001, "no available regions"},
      {"switch without region", kThree, true, {"region", "switch"}, 2, 70103, "region id is empty"},
      {"switch to unknown", kThree, true, {"region", "switch", "Nowhere"}, 2, 70101, "region Nowhere not available"},
      {"switch with broken --json", kThree, true, {"region", "switch", "--json", "{"}, 7, 2, ""},
  };
  // The dictionary fails, so no region is available without a configured list.
  fp.On("GET", kDict, fake::Answer::Json("", 500));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.config, c.logged_in);
    std::vector<std::string> args = c.args;
    // With JSON output the error document goes to standard output, where `ParseOut` can read it.
    args.insert(args.end(), {"--output", "json"});
    auto r = Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    auto doc = ParseOut(r.out);
    const jsonv::Value* err = doc.get("error");
    ASSERT_TRUE(err != nullptr && err->is_object()) << r.out;
    EXPECT_EQ(err->get("detail")->get("business_code")->number(), c.business_code);
    // The broken `--json` row leaves `detail` empty because its message ends in the parser's own
    // words; the start of that message is checked further down.
    if (!c.detail.empty()) {
      EXPECT_EQ(Str(*doc.get("data"), "error"), c.detail);
    }
  }
  // The table format writes the error lines on standard error.
  Write("lang: en\n", false);
  auto r = Run({"region", "current"});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: Not logged in: not logged in or token expired\nbusiness_code: 70201\nhint: Run vorn auth login first\n");
  // A token close to its expiry counts as none.
  SessionOptions o;
  o.base_url = fp.BaseURL();
  o.expires_at = "2001-01-01T00:00:00Z";
  o.extra = kThree;
  env.WriteConfig(SessionConfig(o));
  EXPECT_EQ(Run({"region", "ls"}).exit_code, 3);

  // Not available: the typed input is the zone detail.
  Write(kThree);
  // The spaces around the name must survive: the error repeats the input untrimmed.
  r = Run({"region", "switch", " nowhere ", "--output", "json"});
  EXPECT_EQ(Str(*ParseOut(r.out).get("data"), "zone"), " nowhere ");
  // Broken --json: the parse failure and its hint.
  r = Run({"region", "switch", "--json", "{", "--output", "json"});
  auto data = *ParseOut(r.out).get("data");
  // `rfind(prefix, 0) == 0` means "starts with": the search can match at position 0 and nowhere
  // else.
  EXPECT_EQ(Str(data, "error").rfind("failed to parse JSON input: ", 0), 0u) << Str(data, "error");
  EXPECT_EQ(Str(data, "hint"),
            "check the --json input format; supports inline JSON, @file, - (stdin), or the VORN_JSON_PARAM env var");
  // Too many arguments: a parser error, before --schema is looked at.
  for (auto extra : {std::vector<std::string>{}, std::vector<std::string>{"--schema"}}) {
    std::vector<std::string> args = {"region", "switch", "a", "b"};
    args.insert(args.end(), extra.begin(), extra.end());
    r = Run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find("accepts at most 1 arg(s), received 2"), std::string::npos) << r.err;
  }
  // Covers all the runs above: each failed switch stopped before it looked for a project.
  EXPECT_EQ(fp.Count("GET", kPage), 0u);
}

TEST_F(Region, SwitchResetsTheContextAndPicksTheProject) {
  // Fills in what belongs to the old context: project, working directory and terminal session.
  // Each must be replaced, reset or removed by the switch.
  Write(std::string(kThree) + "client_app: vorn-test\ncurrent_project: old-p\ndata_cwd: /Files/a\n"
                              "terminal_url: https://t\nterminal_workspace_id: w1\n");
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[{"code":"p-yq","name":"P","zone":"yq"}]}})"));
  auto r = Run({"region", "switch", "qoz-center", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err,
            "warning: 已清除上一个上下文的在线容器会话；该容器仍在运行，如需释放请切回原项目后执行 vorn terminal close "
            "--force\n");
  auto data = *ParseOut(r.out).get("data");
  EXPECT_EQ(Str(data, "previous_region"), "北京");
  EXPECT_EQ(Str(data, "current_region"), "QOZ-Center");  // the name in the user's language
  EXPECT_EQ(Str(data, "previous_project"), "old-p");
  EXPECT_EQ(Str(data, "current_project"), "p-yq");
  // The time itself varies, so its shape is checked: 25 characters, of which the first 19 are date
  // and time and the rest, from index 19, is the offset.
  EXPECT_EQ(Str(data, "switch_time").size(), std::string("2006-01-02T15:04:05+08:00").size()) << Str(data, "switch_time");
  EXPECT_EQ(Str(data, "switch_time").substr(19), "+08:00");

  auto saved = env.ReadConfig();
  EXPECT_NE(saved.find("current_region: QOZ-Center\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("current_project: p-yq\n"), std::string::npos) << saved;
  // The working directory goes back to the root `/Files`, while the terminal's address and
  // workspace id disappear from the file altogether.
  EXPECT_NE(saved.find("data_cwd: /Files\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("https://t"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("w1"), std::string::npos) << saved;

  // The look-up names the new zone and no project.
  auto req = fp.Requests().at(0);
  // One record is enough, since the first project found becomes the current one.
  EXPECT_EQ(req.raw_query, "limit=1&page=1");
  EXPECT_EQ(req.Header("X-Zone"), "yq");
  EXPECT_EQ(req.Header("X-Domain-Type"), "21");
  EXPECT_EQ(req.Header("X-Client-App"), "vorn-test");
  EXPECT_EQ(req.Header("X-Access-Token"), "tok");
  EXPECT_FALSE(req.HasHeader("X-Domain-Code"));
  EXPECT_FALSE(req.HasHeader("projectId"));

  // Switching again to the same region repeats every step; no container warning now.
  r = Run({"region", "switch", "yq"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The first switch removed the terminal session from the configuration, so there is nothing left
  // to warn about.
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("previous_region"), std::string::npos) << r.out;
  EXPECT_EQ(fp.Count("GET", kPage), 2u);
}

TEST_F(Region, SwitchArgumentAndJSONInput) {
  // The rows show which input wins. `zone` stands in for `region` when that is absent or not a
  // string, as with 7. A positional argument beats `--json`: `sz` is chosen over `yq`. A `-` reads
  // the JSON from standard input.
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    std::string want;
  } cases[] = {
      {{"--json", R"({"region":"yq"})"}, "", "QOZ-Center"},
      {{"--json", R"({"zone":"mars"})"}, "", "mars"},
      {{"--json", R"({"region":7,"zone":"bj"})"}, "", "Beijing"},
      {{"sz", "--json", R"({"region":"yq"})"}, "", "QOZ-Shenzhen1"},
      {{"--json", "-"}, R"({"region":"北京"})", "Beijing"},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because the switch before it has changed the saved region.
    Write("lang: en\nlanguage: en\ncurrent_region: bj\navailable_regions: [北京, QOZ-Center, mars, sz]\n");
    fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[]}})"));
    std::vector<std::string> args = {"region", "switch"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--output", "json"});
    auto r = env.Run(args, c.stdin_text);
    ASSERT_EQ(r.exit_code, 0) << c.want << r.err << r.out;
    auto data = *ParseOut(r.out).get("data");
    EXPECT_EQ(Str(data, "current_region"), c.want);
    EXPECT_EQ(Str(data, "current_project"), "");  // no project in the new region
  }
}

TEST_F(Region, SwitchWhenTheProjectLookUpFails) {
  Write(std::string(kThree) + "current_project: old-p\n");
  // HTTP succeeds but the body carries an error code. The switch still goes through with exit code
  // 0, and the failure is just a warning ending in the platform's message.
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":41001,"msg":"gone"})"));
  auto r = Run({"region", "switch", "mars", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("warning: failed to auto-select default project: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(": gone\n"), std::string::npos) << r.err;
  auto data = *ParseOut(r.out).get("data");
  EXPECT_EQ(Str(data, "previous_project"), "old-p");
  // A project of the old region is not carried into the new one.
  EXPECT_EQ(Str(data, "current_project"), "");
  EXPECT_EQ(Str(data, "current_region"), "mars");
  auto saved = env.ReadConfig();
  EXPECT_NE(saved.find("current_region: mars\n"), std::string::npos) << saved;
  // The key stays with an empty value, so the old project is overwritten rather than left in
  // place.
  EXPECT_NE(saved.find("current_project: \"\"\n"), std::string::npos) << saved;
}

TEST_F(Region, SwitchSaveFailure) {
  Write(kThree);
  // The look-up succeeds, which leaves the save as the step that fails.
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[]}})"));
  // Another process holds the configuration's lock (this one, for vorn).
  auto lock = env.home() / ".vorn" / "config.yaml.lock";
  // Must be held during the whole run, since vorn needs this lock to save. It is released before
  // the checks.
  testsupport::HeldLock held(lock.string());
  auto before = env.ReadConfig();
  auto r = Run({"region", "switch", "mars", "--output", "json"});
  held.Release();
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_EQ(Str(*ParseOut(r.out).get("data"), "error").rfind("save config: ", 0), 0u) << r.out;
  // A failed save leaves the configuration as it was, byte for byte.
  EXPECT_EQ(env.ReadConfig(), before);
}

TEST_F(Region, Current) {
  // A code such as `bj` is shown under its name in the configured language, while a stored name is
  // repeated as it is. No region at all is no error: exit code 0, a null region and a message.
  struct Case {
    std::string config;
    std::string want_data;
  } cases[] = {
      {"lang: en\ncurrent_region: bj\n", R"({"current_region":"bj","region_name":"Beijing"})"},
      {"lang: zh\ncurrent_region: bj\n", R"({"current_region":"bj","region_name":"北京"})"},
      {"lang: en\ncurrent_region: 北京\n", R"({"current_region":"北京","region_name":"北京"})"},
      {"lang: en\n",
       R"({"current_region":null,"message":"no region set; run `vorn region switch \u003cregion\u003e` to select one"})"},
  };
  for (const auto& c : cases) {
    Write(c.config);
    auto r = Run({"region", "current", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(jsonv::Write(*ParseOut(r.out).get("data")), c.want_data);
  }
  Write("lang: en\ncurrent_region: bj\n");
  auto r = Run({"region", "current"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Beijing"), std::string::npos) << r.out;
  r = Run({"region", "current", "--output", "ndjson"});
  ASSERT_EQ(Lines(r.out).size(), 2u) << r.out;
  // `current` answers from the configuration alone, in all the formats tried here.
  EXPECT_EQ(fp.Requests().size(), 0u);
}

TEST_F(Region, SchemaAndHelp) {
  // Logged out on purpose: schema, description and help must work without a login, although
  // running `ls` or `switch` then ends with exit code 3.
  Write(kThree, false);
  auto r = Run({"region", "switch", "--schema"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto doc = ParseOut(r.out);
  EXPECT_EQ(Str(doc, "command"), "region switch");
  EXPECT_NE(r.out.find("\"region\""), std::string::npos);
  for (const char* c : {"ls", "current"}) {
    r = Run({"region", c, "--describe"});
    EXPECT_EQ(r.exit_code, 0) << c << r.err;
    EXPECT_NE(r.out.find(std::string("region ") + c), std::string::npos) << r.out;
  }
  r = Run({"region", "--help"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("Manage VORN Cloud regions (zones): ls, switch, and show current."), std::string::npos) << r.out;
}

}  // namespace
