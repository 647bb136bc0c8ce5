/*
 * Runs the open and close commands as real processes against the fake assistant and checks three
 * things each time: what was printed, which requests arrived and what the configuration file holds
 * afterwards. Each test writes a configuration, scripts the answers, runs the command and then
 * reads the file back. Open saves the session only when every step succeeded, while a close that
 * gets as far as the service clears the local keys even if the service fails. The config snapshots
 * are taken after writing and before running, so a comparison shows exactly what the command
 * changed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <functional>

#include "config/token_crypto.h"
#include "terminal_fixture.h"
#include "support/held_lock.h"
#include "support/regex_matchers.h"

namespace {

using fake::AssistantCall;
using fake::AssistantOk;
using fake::AssistantRejected;
using terminaltest::BusinessCode;
using terminaltest::DataJSON;
using terminaltest::Session;
using testing::HasSubstr;

// The first size has no label, and the second can be asked for by id g1 or by model value gpu-a10.
constexpr const char* kSizes = R"([{"id":"a","model_value":"cpu-2"},{"id":"g1","model_value":"gpu-a10","label":"A10"}])";
// Both the task id and the workspace id are present, which is what makes this a record that close
// can send to the service.
constexpr const char* kRecorded =
    "terminal_url: https://exec.example/t1\nterminal_token: tt\nterminal_task_id: t1\nterminal_workspace_id: w1\n"
    "terminal_workspace_status: running\n";

std::string Key(const std::string& yaml, const std::string& key) { return YAML::Load(yaml)[key].as<std::string>(); }

// The fake's own address serves as the container url, since plain http is accepted on this
// machine. The trailing slash and the blanks around the token are deliberate: the tests expect
// both to be trimmed before anything is shown or saved.
std::string StartData(const Session& s) {
  return R"({"execd_base_url":")" + s.fa.BaseURL() +
         R"(/","token":" abcdefghijkl ","task_id":"t1","workspace_id":"w1","status":"running"})";
}

// Cleared means that the key is there with an empty value. A key removed from the file would make
// Key throw.
void ExpectSessionCleared(const std::string& yaml) {
  for (const char* k : {"terminal_url", "terminal_token", "terminal_task_id", "terminal_workspace_id",
                        "terminal_workspace_status"}) {
    EXPECT_EQ(Key(yaml, k), "") << k;
  }
}

TEST(TerminalOpen, ChosenSizeIsStartedAndTheProtectedTokenSaved) {
  Session s;
  s.env.SetEnv("VORN_MASTER_KEY", terminaltest::kMasterKey);
  // The blank user id forces a lookup in the access token's claims, and the 10304 found there is
  // expected to be saved as well.
  s.Config("encrypt: true\nuser_id: ''\n");
  s.fa.On(AssistantCall::ResourceCfg, AssistantOk(kSizes));
  s.fa.On(AssistantCall::Start, AssistantOk(StartData(s)));
  // The flag is given a model value, not an id. The size list translates gpu-a10 to g1, and g1 is
  // what the start request must carry.
  auto r = s.Run({"terminal", "open", "--resource_id", "gpu-a10", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string url = s.fa.BaseURL();
  // The token is masked to its first and last four characters, so abcdefghijkl becomes
  // abcd...ijkl. The label joins the size's label and its model value.
  EXPECT_EQ(DataJSON(r), R"j({"resource_id":"g1","resource_label":"A10 (gpu-a10)","status":"ok","terminal_task_id":"t1",)j"
                         R"("terminal_token":"abcd...ijkl","terminal_url":")" +
                             url + R"(","terminal_workspace_id":"w1","workspace_status":"running"})");

  auto calls = s.fa.Calls();
  // Asserted rather than expected, because the lines below index into the list.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].call, AssistantCall::ResourceCfg);
  EXPECT_EQ(calls[1].call, AssistantCall::Start);
  EXPECT_EQ(calls[1].body, R"({"project_id":"P1234","resource_id":"g1"})");
  EXPECT_EQ(calls[1].zone, "yq");
  EXPECT_EQ(calls[1].user_id, "10304");

  const std::string cfg = s.env.ReadConfig();
  EXPECT_EQ(Key(cfg, "terminal_url"), url);
  EXPECT_EQ(Key(cfg, "terminal_task_id"), "t1");
  EXPECT_EQ(Key(cfg, "terminal_workspace_id"), "w1");
  EXPECT_EQ(Key(cfg, "terminal_workspace_status"), "running");
  EXPECT_EQ(Key(cfg, "user_id"), "10304");
  const std::string stored = Key(cfg, "terminal_token");
  ASSERT_TRUE(stored.starts_with("aes256gcm:")) << stored;
  auto key = config::ParseFixedMasterKey(terminaltest::kMasterKey);
  // The parse result wraps an optional key, so both layers are checked before the double
  // dereference below.
  ASSERT_TRUE(key && *key);
  // The prefix "aes256gcm:" is 10 characters long, and what follows is the base64 of the encrypted
  // token.
  auto raw = config::Base64Decode(stored.substr(10));
  ASSERT_TRUE(raw);
  // The token was trimmed before it was encrypted. The fallback text turns a failed decryption
  // into a readable mismatch.
  EXPECT_EQ(config::DecryptWith(**key, *raw).value_or("<undecryptable>"), "abcdefghijkl");
}

TEST(TerminalOpen, WithoutSizeAndWithoutProtection) {
  Session s;
  s.Config("encrypt: false\nuser_id: '777'\n");
  s.fa.On(AssistantCall::Start, AssistantOk(StartData(s), "\"\""));
  auto r = s.Run({"terminal", "open", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // With no size chosen, the resource members are left out of the data instead of being printed
  // empty, so status comes first.
  EXPECT_THAT(DataJSON(r), testing::StartsWith(R"({"status":"ok","terminal_task_id":"t1",)"));
  auto calls = s.fa.Calls();
  ASSERT_EQ(calls.size(), 1u);  // no size list
  EXPECT_EQ(calls[0].body, R"({"project_id":"P1234"})");
  EXPECT_EQ(calls[0].user_id, "777");  // the configured id wins over the token's
  const std::string cfg = s.env.ReadConfig();
  // With encryption off the token is stored as plain text, still trimmed.
  EXPECT_EQ(Key(cfg, "terminal_token"), "abcdefghijkl");
  EXPECT_EQ(Key(cfg, "user_id"), "777");
}

TEST(TerminalOpen, TableShowsTheMaskedToken) {
  Session s;
  s.Config("encrypt: false\n");
  s.fa.On(AssistantCall::Start, AssistantOk(StartData(s)));
  auto r = s.Run({"terminal", "open"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_THAT(r.out, testsupport::ContainsRegex("\\|terminal_token +\\| +abcd\\.\\.\\.ijkl \\|"));
  // The table must not leak the full token in another row or column either.
  EXPECT_THAT(r.out, testing::Not(HasSubstr("abcdefghijkl")));
}

TEST(TerminalOpen, FailuresLeaveTheConfigurationAlone) {
  // The angle brackets can be written plainly because DataJSON turns the escaped forms in the
  // output back into characters.
  const std::string balance_hint =
      "当前项目 P1234 余额不足；请 vorn project detail --code P1234 查看余额，或 vorn project switch --id <其他项目>";
  // Each row scripts the fake through answers. Rows without the size flag get no size list, so
  // they script the start request alone. Rows with exit code 2 fail on the configuration itself
  // and script nothing.
  struct Case {
    std::string name;
    std::string extra;
    std::vector<std::string> flags;
    std::function<void(fake::FakeAssistant&)> answers;
    int exit_code;
    long long code;
    std::string data;
  } cases[] = {
      {"unknown size", "", {"--resource_id", "zz"},
       [](fake::FakeAssistant& fa) { fa.On(AssistantCall::ResourceCfg, AssistantOk(R"([{"id":"a"},{"id":" b "}])")); },
       1, 83004,
       R"({"error":"无效的 resource_id: zz","hint":"请使用 vorn terminal ls_resource 查看可用规格（当前有效 id: a, b）"})"},
      {"size list fails", "", {"--resource_id", "a"},
       [](fake::FakeAssistant& fa) { fa.On(AssistantCall::ResourceCfg, AssistantRejected("2", "no")); }, 1, 83004,
       R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg failed (ret=2): no"})"},
      {"no url", "", {},
       [](fake::FakeAssistant& fa) { fa.On(AssistantCall::Start, AssistantOk(R"({"token":"abcdefghijkl"})")); }, 1,
       83004,
       R"({"error":"start_workspace succeeded but execd url/token missing in response",)"
       R"("hint":"retry after workspace becomes ready"})"},
      {"no token", "", {},
       [](fake::FakeAssistant& fa) {
         // The token consists of blanks only, and open ends just as it does for a response with no
         // token at all.
         fa.On(AssistantCall::Start, AssistantOk(R"({"execd_base_url":"https://e.example","kivu_token":"  "})"));
       },
       1, 83004,
       R"({"error":"start_workspace succeeded but execd url/token missing in response",)"
       R"("hint":"retry after workspace becomes ready"})"},
      {"balance", "", {},
       [](fake::FakeAssistant& fa) { fa.On(AssistantCall::Start, AssistantRejected("1", "账户余额不足")); }, 1, 83004,
       R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_start_workspace failed (ret=1): 账户余额不足",)"
       R"("hint":")" + balance_hint + R"("})"},
      {"start http failure", "", {},
       [](fake::FakeAssistant& fa) { fa.On(AssistantCall::Start, fake::Answer::Text("oops", 500, "text/plain")); },
       1, 83004, R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_start_workspace HTTP 500: oops"})"},
      {"plain http off loopback", "", {},
       [](fake::FakeAssistant& fa) {
         // An address in a private network is not this machine, so plain http is refused even
         // though the start itself succeeded. The message shows the url without its trailing
         // slash.
         fa.On(AssistantCall::Start, AssistantOk(R"({"execd_base_url":"http://10.0.0.5:8080/","token":"abcdefghijkl"})"));
       },
       1, 83004, R"({"error":"execd url must use https: http://10.0.0.5:8080"})"},
      {"user id not numeric", "user_id: user_ab12\n", {}, [](fake::FakeAssistant&) {}, 2, 83011,
       R"j({"error":"invalid ruzivar user_id \"user_ab12\" (expected numeric platform id)",)j"
       R"("hint":"vorn config set user_id <numeric_id>"})"},
      {"no project", "current_project: ''\n", {}, [](fake::FakeAssistant&) {}, 2, 83003,
       R"({"error":"current_project is empty"})"},
  };
  for (const auto& c : cases) {
    Session s;
    // The row's lines come last and override the session's defaults, which is how the last row
    // empties the current project.
    s.Config("encrypt: false\n" + c.extra);
    c.answers(s.fa);
    const std::string before = s.env.ReadConfig();
    std::vector<std::string> args = {"terminal", "open", "--output", "json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = s.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(BusinessCode(r), c.code) << c.name;
    EXPECT_EQ(DataJSON(r), c.data) << c.name;
    // The whole file is compared, so a half-saved session, such as a url without its token, would
    // be noticed too.
    EXPECT_EQ(s.env.ReadConfig(), before) << c.name;
    // The size has to be checked before the start request. Otherwise a typing error would leave a
    // container running that the configuration knows nothing about.
    if (c.name == "unknown size") {
      EXPECT_EQ(s.fa.Count(AssistantCall::Start), 0u);
    }
  }
}

TEST(TerminalClose, WithoutRecordOnlyLocalKeysAreCleared) {
  Session s;
  // Keys without both ids are no record; no project is needed either.
  s.Config("current_project: ''\nterminal_url: https://x\nterminal_token: tt\nterminal_task_id: t1\n");
  auto r = s.Run({"terminal", "close", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(DataJSON(r),
            R"({"closed_remote":false,"message":"no recorded container; local terminal_* config cleared )"
            R"j((use --force to close a container opened elsewhere)","status":"ok"})j");
  // The task id alone is not sent to the service; the workspace id is missing, so the command only
  // works locally.
  EXPECT_TRUE(s.fa.Calls().empty());
  ExpectSessionCleared(s.env.ReadConfig());
}

TEST(TerminalClose, RemoteCloses) {
  struct Case {
    std::string name;
    std::string extra;
    bool force;
    // The expected requests in order. Force starts a container only when there is no record,
    // because the start answer is then the source of the ids to close.
    std::vector<AssistantCall> calls;
  } cases[] = {
      {"recorded", kRecorded, false, {AssistantCall::Close}},
      {"recorded with force starts nothing", kRecorded, true, {AssistantCall::Close}},
      {"force without record", "", true, {AssistantCall::Start, AssistantCall::Close}},
  };
  for (const auto& c : cases) {
    Session s;
    s.Config(c.extra);
    // The start is answered in every row, so an unwanted start would show up as an extra request
    // rather than as a failed command. Its ids t9 and w9 differ from the recorded t1 and w1, which
    // tells the two sources apart.
    s.fa.On(AssistantCall::Start, AssistantOk(R"({"task_id":"t9","workspace_id":"w9","status":"running"})"));
    s.fa.On(AssistantCall::Close, AssistantOk());
    std::vector<std::string> args = {"terminal", "close", "--output", "json"};
    if (c.force) args.push_back("--force");
    auto r = s.Run(args);
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(DataJSON(r), R"({"closed_remote":true,"message":"container closed","status":"ok"})") << c.name;
    auto calls = s.fa.Calls();
    ASSERT_EQ(calls.size(), c.calls.size()) << c.name;
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].call, c.calls[i]) << c.name << " #" << i;
    // Close is the last request in every row, and the size check above ensures the list is not
    // empty.
    const auto& close = calls.back();
    EXPECT_EQ(close.body, c.extra.empty() ? R"({"task_id":"t9","workspace_id":"w9"})"
                                          : R"({"task_id":"t1","workspace_id":"w1"})")
        << c.name;
    EXPECT_EQ(close.zone, "yq") << c.name;
    EXPECT_EQ(close.user_id, "10304") << c.name;
    // Only the forced close without a record sends two requests, and its start names the project
    // but no size.
    if (calls.size() == 2) {
      EXPECT_EQ(calls[0].body, R"({"project_id":"P1234"})");
    }
    ExpectSessionCleared(s.env.ReadConfig());
  }
}

TEST(TerminalClose, RemoteFailureStillClearsTheKeys) {
  Session s;
  // The record is complete, so the service is asked first. Its failure sets the exit code and the
  // error but does not keep the keys, and the hint tells the user so.
  s.Config(kRecorded);
  s.fa.On(AssistantCall::Close, fake::Answer::Text("down", 500, "text/plain"));
  auto r = s.Run({"terminal", "close", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(BusinessCode(r), 83005);
  EXPECT_EQ(DataJSON(r), R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_close_workspace HTTP 500: down",)"
                         R"("hint":"local terminal_* config cleared"})");
  ExpectSessionCleared(s.env.ReadConfig());
}

// Force without a record has to start from the project. With none set it stops before the service
// and before the clearing, unlike the plain close, which needs no project.
TEST(TerminalClose, ForceWithoutRecordOrProjectKeepsTheKeys) {
  Session s;
  s.Config("current_project: ''\nterminal_url: https://x\nterminal_token: tt\n");
  const std::string before = s.env.ReadConfig();
  auto r = s.Run({"terminal", "close", "--force", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2) << r.out << r.err;
  EXPECT_EQ(BusinessCode(r), 83003);
  EXPECT_EQ(DataJSON(r), R"({"error":"current_project is empty"})");
  EXPECT_EQ(s.env.ReadConfig(), before);
  EXPECT_TRUE(s.fa.Calls().empty());
}

// Another process holds the configuration's lock, so the save fails: open
// reports it and keeps nothing; close reports the save, not the service's
// failure before it.
TEST(TerminalLifecycle, FailedSaveIsReported) {
  struct Case {
    std::string command;
    std::string extra;
    long long code;
  } cases[] = {{"open", "encrypt: false\n", 83004}, {"close", kRecorded, 83005}};
  for (const auto& c : cases) {
    Session s;
    s.Config(c.extra);
    // Both answers are scripted for both commands. Open therefore gets a good start and can fail
    // only at the save, while close meets a failing service as well as the lock.
    s.fa.On(AssistantCall::Start, AssistantOk(StartData(s)));
    s.fa.On(AssistantCall::Close, fake::Answer::Text("down", 500, "text/plain"));
    const std::string before = s.env.ReadConfig();
    const auto lock = s.env.home() / ".vorn" / "config.yaml.lock";
    testsupport::HeldLock held(lock.string());
    auto r = s.Run({"terminal", c.command, "--output", "json"});
    held.Release();
    EXPECT_EQ(r.exit_code, 1) << c.command << ": " << r.out << r.err;
    EXPECT_EQ(BusinessCode(r), c.code) << c.command;
    // The system's reason after "save config: " may vary, but the pattern allows no further
    // member. Close's hint about cleared keys must therefore be absent, since nothing was cleared.
    EXPECT_THAT(DataJSON(r), testsupport::MatchesRegex(R"re(\{"error":"save config: [^"]+"\})re")) << c.command;
    EXPECT_EQ(s.env.ReadConfig(), before) << c.command;
  }
}

}  // namespace
