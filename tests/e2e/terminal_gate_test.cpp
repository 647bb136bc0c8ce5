// The gate in front of the container commands: a saved container of the
// current project whose workspace is ready.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include "container_fixture.h"
#include "support/held_lock.h"

namespace {

using fake::AssistantCall;
using fake::AssistantOk;
using fake::FakeExecd;
using terminaltest::BusinessCode;
using terminaltest::Container;
using terminaltest::DataJSON;
using testing::HasSubstr;

// A key that is absent from the file makes as<std::string>() throw, so a test that reads it fails
// instead of comparing against an empty string.
std::string Key(const std::string& yaml, const std::string& key) { return YAML::Load(yaml)[key].as<std::string>(); }

const fake::Answer kHi = FakeExecd::Events({R"({"type":"stdout","text":"hi"})"});

// The gate runs before each command looks at its own arguments: a bare "edit", which names no
// path, gets the same error as a complete command line.
TEST(TerminalGate, NoSavedTokenStopsEveryCommandBeforeAnyRequest) {
  const std::vector<std::vector<std::string>> commands = {
      {"exec", "--", "ls"}, {"read", "/work/a"}, {"create", "-p", "/work/a"}, {"upload", "-p", "/a", "-f", "x"},
      {"download", "-p", "/a", "-t", "x"}, {"edit"}};
  for (const auto& c : commands) {
    Container k;
    // The token is two blanks rather than empty, so this also fixes that a blank value counts as
    // no token.
    k.Config("terminal_token: '  '\nterminal_task_id: t1\n");
    std::vector<std::string> args = {"terminal"};
    args.insert(args.end(), c.begin(), c.end());
    auto r = k.Run(args);
    EXPECT_EQ(r.exit_code, 2) << c[0];
    EXPECT_EQ(r.out, "") << c[0];
    EXPECT_THAT(r.err, testing::StartsWith("Error: Online container not open: terminal_url/token empty\n")) << c[0];
    // Position 2 is just behind the command word, giving "terminal exec --output json -- ls".
    // Appended at the end, the flags would follow "--" and become words of the command to run.
    args.insert(args.begin() + 2, {"--output", "json"});  // before any "--"
    auto j = k.Run(args);
    EXPECT_EQ(BusinessCode(j), 83006) << c[0];
    // Checked after both runs, so neither the text form nor the JSON form may have reached the
    // daemon.
    EXPECT_TRUE(k.fx.Requests().empty()) << c[0];
  }
}

TEST(TerminalGate, ATokenThatCannotBeReadCountsAsNoContainer) {
  Container k;
  k.s.env.SetEnv("VORN_MASTER_KEY", terminaltest::kMasterKey);
  // The prefix marks a protected token and "%%%" is not base64. The master key is set above so
  // that decoding is what fails, not the lack of a key.
  k.Config("terminal_token: 'aes256gcm:%%%'\n");
  auto r = k.Run({"terminal", "read", "/work/a", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(BusinessCode(r), 83006);
  // Only the start is compared, because the rest is the decoder's own wording.
  EXPECT_THAT(DataJSON(r), testing::StartsWith(R"({"error":"token: decode base64: )"));
  EXPECT_TRUE(k.fx.Requests().empty());
}

// The daemon's token goes only to https or to plain http on this machine.
TEST(TerminalGate, AnyOtherAddressFailsUnderTheCommandsCode) {
  // The address check has no code of its own: exec reports 83007, read and download 83008, create
  // and edit 83009. A new command needs a row with the code of its group.
  struct Case {
    std::vector<std::string> args;
    long long code;
  } cases[] = {
      {{"exec", "ls"}, 83007},
      {{"read", "/work/a"}, 83008},
      {{"download", "-p", "/work/a", "-t", "a"}, 83008},
      {{"create", "-p", "/work/a"}, 83009},
      {{"edit", "-p", "/work/a", "--old", "x"}, 83009},
  };
  for (const auto& c : cases) {
    Container k;
    // The trailing slash is missing from the message expected below, since the address is reported
    // in its trimmed form.
    k.Config("terminal_url: http://exec.example.com/\n");
    // The flags go before the command here, so they cannot be taken for words of "exec ls".
    std::vector<std::string> args = {"terminal", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args);
    EXPECT_EQ(r.exit_code, 1) << c.args[0];
    EXPECT_EQ(BusinessCode(r), c.code) << c.args[0];
    EXPECT_THAT(DataJSON(r), HasSubstr(R"("error":"execd url must use https: http://exec.example.com")")) << c.args[0];
  }
}

TEST(TerminalGate, TheContainerMustBelongToTheCurrentProject) {
  {
    // The project is read out of the saved container's path: TASK-P1234 yields P1234. The setting
    // ' p1234 ' still matches, so blanks and letter case do not count in the comparison.
    Container k("/TASK-P1234-x");
    k.Config("current_project: ' p1234 '\n");
    k.SessionS1();
    k.fx.OnRun("s1", {kHi});
    auto r = k.Run({"terminal", "exec", "hostname"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "hi\n");
  }
  Container k("/TASK-P1234-x");
  // The same container under another project is refused with exit code 2, and both projects are
  // named so the user can see which one to switch to.
  k.Config("current_project: P999\n");
  auto r = k.Run({"terminal", "exec", "hostname", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(BusinessCode(r), 83012);
  EXPECT_EQ(DataJSON(r), R"({"current_project":"P999","error":"saved container belongs to project P1234, )"
                         R"(current project is P999","session_project":"P1234"})");
  EXPECT_TRUE(k.fx.Requests().empty());
}

TEST(TerminalGate, TheWorkspaceStatusIsAskedSavedAndJudged) {
  // An empty status falls back to workspace_status. Blanks are trimmed before saving but the
  // letter case is kept, so " READY " is stored as READY and still judged ready.
  struct Case {
    const char* data;
    const char* saved;
    int exit_code;
  } cases[] = {
      {R"({"status":"stopped"})", "stopped", 1},
      {R"({"status":"","workspace_status":"starting"})", "starting", 1},
      {R"({"status":" READY "})", "READY", 0},
      {R"({"status":"Running"})", "Running", 0},
      {R"({})", "", 0},  // no status reported: usable
  };
  for (const auto& c : cases) {
    Container k;
    // The saved status starts as running, a usable value, so a row that ends as stopped proves the
    // fresh answer was both judged and written. The blanks around t1 must be gone from the
    // request.
    k.Config("terminal_task_id: ' t1 '\nterminal_workspace_status: running\n");
    k.s.fa.On(AssistantCall::Status, AssistantOk(c.data));
    // Only the ready rows script the daemon, because the others have to stop before reaching it.
    if (c.exit_code == 0) {
      k.SessionS1();
      k.fx.OnRun("s1", {kHi});
    }
    auto r = k.Run({"terminal", "exec", "true", "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.data << r.out << r.err;
    EXPECT_EQ(Key(k.s.env.ReadConfig(), "terminal_workspace_status"), c.saved) << c.data;
    auto calls = k.s.fa.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, R"({"task_id":"t1"})");
    EXPECT_EQ(calls[0].user_id, "10304");
    if (c.exit_code != 0) {
      EXPECT_EQ(BusinessCode(r), 83013) << c.data;
      // The second piece needs the lit delimiter: its text begins with )" and would end a plain
      // raw string at once. For the first row the message reads "container not ready
      // (status=stopped)".
      EXPECT_EQ(DataJSON(r), std::string(R"({"error":"container not ready (status=)") + c.saved +
                                 R"lit()","workspace_status":")lit" + c.saved + "\"}");
      EXPECT_TRUE(k.fx.Requests().empty());
    }
  }
}

TEST(TerminalGate, WithoutATaskIdNothingIsAskedNorSaved) {
  Container k;
  // The status "odd" would not pass as ready, yet the command runs: without a task id the saved
  // value is not judged either.
  k.Config("terminal_workspace_status: odd\n");
  k.SessionS1();
  k.fx.OnRun("s1", {kHi});
  const std::string before = k.s.env.ReadConfig();
  auto r = k.Run({"terminal", "exec", "true"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(k.s.fa.Calls().empty());
  EXPECT_EQ(k.s.env.ReadConfig(), before);
}

TEST(TerminalGate, AStatusQueryThatFailsStopsTheCommand) {
  Container k;
  k.Config("terminal_task_id: t1\n");
  k.s.fa.On(AssistantCall::Status, fake::Answer::Text("down", 502, "text/plain"));
  auto r = k.Run({"terminal", "read", "/work/a", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1);
  // A query that fails has its own code, apart from 83013 for a container that answered but is not
  // ready.
  EXPECT_EQ(BusinessCode(r), 83014);
  EXPECT_EQ(DataJSON(r), R"({"error":"ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status HTTP 502: down"})");
  EXPECT_TRUE(k.fx.Requests().empty());
}

// Another vorn process saving at the same moment holds the file's lock: the
// status is not saved, and the command goes on with a warning.
TEST(TerminalGate, AStatusThatCannotBeSavedIsAWarning) {
  Container k;
  k.Config("terminal_task_id: t1\n");
  k.s.fa.On(AssistantCall::Status, AssistantOk(R"({"status":"running"})"));
  k.SessionS1();
  k.fx.OnRun("s1", {kHi});
  const std::string before = k.s.env.ReadConfig();
  const auto lock = k.s.env.home() / ".vorn" / "config.yaml.lock";
  // The lock is kept until the command has finished, so waiting for it cannot let the save
  // through.
  testsupport::HeldLock held(lock.string());
  auto r = k.Run({"terminal", "exec", "true"});
  held.Release();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "hi\n");
  EXPECT_THAT(r.err, testing::StartsWith("warning: save workspace status: "));
  // Exactly one line, so the warning is neither repeated nor followed by an error.
  EXPECT_EQ(testsupport::OutputLines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(k.s.env.ReadConfig(), before);
}

}  // namespace
