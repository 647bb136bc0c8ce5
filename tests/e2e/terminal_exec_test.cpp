// vorn terminal exec against the fake exec daemon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "container_fixture.h"

namespace {

using fake::Answer;
using fake::FakeExecd;
using terminaltest::BusinessCode;
using terminaltest::Container;
using terminaltest::DataJSON;
using terminaltest::Decoded;

// Runs the terminal exec command against a scripted daemon and checks both what it prints and the
// exact requests it sends. A successful run makes three requests in order: open a session, run the
// prepare command below in it, then run the user's command. Each test queues its answers before
// the run, so the first answer given to OnRun goes to the prepare step and the second to the
// command. The prepare body doubles as the marker that tells the two kinds of run apart.
constexpr const char* kPrepare =
    R"({"command":"source ~/.bashrc >/dev/null 2>&1 || true","cwd":"/work/alice","timeout":30000})";

TEST(TerminalExec, OneRunOpensPreparesAndRunsInTheUsersFolder) {
  Container k;
  k.Config();
  k.SessionS1();
  // Each event of the second run tries one rule: text is trimmed, a line that is not JSON passes
  // through as output, stderr may carry its text in "data", and a result event, null or an empty
  // line adds nothing. That leaves "a", "not json" and "b".
  k.fx.OnRun("s1", {FakeExecd::Events({}),
                    FakeExecd::Events({R"({"type":"stdout","text":"  a  "})", "not json",
                                       R"({"type":"stderr","data":"b"})", R"({"type":"result","text":"x"})", "null",
                                       ""},
                                      std::chrono::milliseconds(20))});
  // The words after "--" are joined with single spaces into one command, so -la reaches the daemon
  // and is not read as a flag.
  auto r = k.Run({"terminal", "exec", "--", "ls", "-la", "/work"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "a\nnot json\nb\n");
  EXPECT_EQ(r.err, "");
  auto reqs = k.fx.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[0].target, "/session");
  EXPECT_EQ(reqs[0].body, R"({"cwd":"/"})");
  EXPECT_EQ(reqs[1].target, "/session/s1/run");
  EXPECT_EQ(Decoded(reqs[1].body), kPrepare);
  EXPECT_EQ(reqs[2].target, "/session/s1/run");
  EXPECT_EQ(reqs[2].body, R"({"command":"ls -la /work","cwd":"/work/alice","timeout":120000})");
  for (const auto& q : reqs) EXPECT_EQ(q.Header("X-EXECD-ACCESS-TOKEN"), fake::kExecdToken);
}

// Seconds become milliseconds, so 45 is sent as 45000, while 0 and negative values fall back to
// 120000. A -c text is trimmed and wins over the positional words, and an empty current_user
// shortens the folder to /work.
TEST(TerminalExec, CommandWorkdirAndTimeoutAsSent) {
  struct Case {
    std::vector<std::string> args;
    std::string extra;
    std::string body;
  } cases[] = {
      {{"--timeout", "45", "pwd"}, "", R"({"command":"pwd","cwd":"/work/alice","timeout":45000})"},
      {{"--timeout", "-5", "pwd"}, "", R"({"command":"pwd","cwd":"/work/alice","timeout":120000})"},
      {{"--timeout", "0", "pwd"}, "", R"({"command":"pwd","cwd":"/work/alice","timeout":120000})"},
      {{"-c", " uname -a ", "ignored"}, "", R"({"command":"uname -a","cwd":"/work/alice","timeout":120000})"},
      {{"--cwd", "/tmp", "pwd"}, "", R"({"command":"pwd","cwd":"/tmp","timeout":120000})"},
      {{"pwd"}, "current_user: ''\n", R"({"command":"pwd","cwd":"/work","timeout":120000})"},
  };
  for (const auto& c : cases) {
    Container k;
    k.Config(c.extra);
    k.SessionS1();
    // The one answer serves both runs, prepare and command, so the command's body is the second
    // entry below.
    k.fx.OnRun("s1", {FakeExecd::Events({})});
    std::vector<std::string> args = {"terminal", "exec"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = k.Run(args);
    ASSERT_EQ(r.exit_code, 0) << c.body << r.err;
    auto runs = k.fx.RequestsTo("POST", "/session/s1/run");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1].body, c.body);
  }
}

// A blank -c is refused even though "ls" follows: once -c is given, the positional words are no
// fallback.
TEST(TerminalExec, MissingCommandIsRefusedBeforeAnyRequest) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"terminal", "exec"}, {"terminal", "exec", "-c", "  ", "ls"}}) {
    Container k;
    k.Config();
    auto r = k.Run({args.begin(), args.end()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, testing::StartsWith("Error: Container exec failed: command is required\n"));
    EXPECT_TRUE(k.fx.Requests().empty());
  }
}

// An error event becomes a line of the form "ename: evalue" and, like the stderr text, lands in
// the stdout field in order of arrival.
TEST(TerminalExec, ErrorEventsAndJsonOutput) {
  Container k;
  k.Config();
  k.SessionS1();
  k.fx.OnRun("s1", {FakeExecd::Events({}),
                    FakeExecd::Events({R"({"type":"stderr","text":"ls: cannot access"})",
                                       R"({"type":"error","error":{"ename":"Timeout","evalue":"killed"}})"})});
  auto r = k.Run({"terminal", "exec", "ls", "/nope", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;  // the remote command's failure is output, not an error
  EXPECT_EQ(DataJSON(r), R"({"command":"ls /nope","cwd":"/work/alice","stdout":"ls: cannot access\nTimeout: killed\n"})");
}

// Left unescaped, the slash in the id would split it into two path segments and the request would
// miss its session.
TEST(TerminalExec, TheSessionIdIsOnePathSegment) {
  Container k;
  k.Config();
  k.fx.OnSession({FakeExecd::Created("a/b c")});
  k.fx.OnRun("a/b c", {FakeExecd::Events({R"({"type":"stdout","text":"ok"})"})});
  auto r = k.Run({"terminal", "exec", "true"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto reqs = k.fx.Requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_EQ(reqs[2].target, "/session/a%2Fb%20c/run");
}

TEST(TerminalExec, ALostSessionIsReplacedTwiceThenReported) {
  Container k;
  k.Config();
  k.SessionS1();
  // This 404 answers the prepare runs too, yet each round still goes on to the command. Only the
  // command's 404 opens a new session, giving three rounds of three requests.
  k.fx.OnRun("s1", {Answer::Text("no such session", 404, "text/plain")});
  auto r = k.Run({"terminal", "exec", "true", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(BusinessCode(r), 83007);
  EXPECT_EQ(DataJSON(r), R"({"error":"[SESSION_NOT_FOUND] execd session \"s1\" not found","stdout":""})");
  std::vector<std::string> seen;
  for (const auto& q : k.fx.Requests()) seen.push_back(q.path == "/session" ? "create" : Decoded(q.body) == kPrepare ? "prepare" : "run");
  EXPECT_EQ(seen, (std::vector<std::string>{"create", "prepare", "run", "create", "prepare", "run", "create",
                                            "prepare", "run"}));
}

TEST(TerminalExec, AServerFailureIsNotRetried) {
  Container k;
  k.Config();
  k.SessionS1();
  k.fx.OnRun("s1", {FakeExecd::Events({}), Answer::Text("boom", 500, "text/plain")});
  auto r = k.Run({"terminal", "exec", "true"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, testing::StartsWith("Error: Container exec failed: execd run HTTP 500: boom\n"));
  // Create, prepare and one run: unlike a 404, a 500 opens no new session.
  EXPECT_EQ(k.fx.Requests().size(), 3u);
}

// The daemon never ends the stream: the client gives up 15 s after the run's
// own time-out, with what it read so far.
TEST(TerminalExec, AnEndlessStreamEndsAtTheDeadline) {
  Container k;
  k.Config();
  k.SessionS1();
  k.fx.OnRun("s1", {FakeExecd::Events({}),
                    FakeExecd::Events({R"({"type":"stdout","text":"tick"})"}, std::chrono::milliseconds(500), true)});
  const auto start = std::chrono::steady_clock::now();
  auto r = k.Run({"terminal", "exec", "--timeout", "1", "--output", "json", "yes"});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(BusinessCode(r), 83007);
  EXPECT_THAT(DataJSON(r), testing::StartsWith(R"({"error":"execd run stream: )"));
  EXPECT_THAT(DataJSON(r), testing::HasSubstr(R"("stdout":"tick\ntick\n)"));
  // The client should stop after about 1 + 15 = 16 s; the upper bound leaves room for a slow
  // machine.
  EXPECT_GE(took, std::chrono::seconds(15));
  EXPECT_LT(took, std::chrono::seconds(45));
}

}  // namespace
