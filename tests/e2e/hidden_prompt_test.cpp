// The hidden token prompt of `vorn auth login` on a real terminal (a
// pseudo-terminal here): what is typed is not shown, and a Ctrl-C or a
// termination request while echo is off ends the login as the signal would,
// and leaves the terminal echoing again. Under Wine (support/pty_run.h) the
// same prompt of vorn.exe at a Wine console made of the terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/pty_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::PtyRun;

constexpr const char* kPrompt = "Paste your Personal Access Token:";

TEST(HiddenPrompt, EchoComesBackWhenASignalEndsTheLogin) {
  // Signals sent with kill, and echo as the terminal's own setting, are
  // POSIX's: a Wine console keeps the terminal raw and echoes by itself.
  if (testsupport::ConsoleUnderWine()) GTEST_SKIP() << "POSIX signals and terminal settings";
  struct Case {
    const char* name;
    int sig;
    bool typed;  // Ctrl-C typed on the terminal, else the signal sent with kill
  } cases[] = {
      {"Ctrl-C", SIGINT, true},
      {"SIGINT", SIGINT, false},
      {"SIGTERM", SIGTERM, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::VornEnv env;
    env.WriteConfig("lang: en\n");
    PtyRun run(env, {"auth", "login"});
    ASSERT_TRUE(run.started());
    const auto deadline = Clock::now() + testsupport::kRunLimit;
    ASSERT_TRUE(run.WaitForText("Paste your Personal Access Token: ", deadline));
    // Echo goes off right after the prompt.
    ASSERT_TRUE(run.WaitForEchoOff(deadline)) << "echo never turned off";
    if (c.typed) {
      ASSERT_EQ(write(run.master(), "\x03", 1), 1);
    } else {
      ASSERT_EQ(kill(run.pid(), c.sig), 0);
    }
    const int status = run.Reap();
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), c.sig);
    }
    EXPECT_EQ(run.Echoes(), std::optional<bool>(true));
  }
}

// What the user types at the prompt never shows, and a typed Ctrl-C ends
// the login as the system ends a program on Ctrl-C: SIGINT on Linux; on
// Windows the exit code STATUS_CONTROL_C_EXIT. Either way the terminal (the
// console) echoes again afterwards.
TEST(HiddenPrompt, TypedTextStaysHiddenAndCtrlCEndsTheLogin) {
  constexpr unsigned kStatusControlCExit = 0xC000013A;
  const bool wine = testsupport::ConsoleUnderWine();
  testsupport::VornEnv env;
  env.WriteConfig("lang: en\n");
  PtyRun run(env, {"auth", "login"}, {.echo_after = true});
  ASSERT_TRUE(run.started());
  const auto deadline = Clock::now() + testsupport::kRunLimit;
  ASSERT_TRUE(run.WaitForVisible(kPrompt, deadline)) << run.seen();
  // The terminal's own echo goes off: vorn turns it off on Linux; a Wine
  // console makes the terminal raw once a program reads, and echoes by
  // itself (keys typed before that, the terminal would echo).
  ASSERT_TRUE(run.WaitForEchoOff(deadline)) << "echo never turned off";
  const std::string secret = "typed-secret";
  ASSERT_EQ(write(run.master(), secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
  // Time for the console to take the keys in (and echo them, were echo on).
  usleep(wine ? 1500000 : 200000);
  ASSERT_EQ(write(run.master(), "\x03", 1), 1);

  if (wine) {
    // The console echoes again for the program that reads from it next.
    EXPECT_TRUE(run.WaitForVisible("with_env> echo on", deadline)) << run.visible();
    ASSERT_TRUE(run.WaitForEnd(deadline));
    const int status = run.Reap();
    // A Linux process status keeps the low byte of a Windows exit code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == (kStatusControlCExit & 0xff)) << status;
  } else {
    const int status = run.Reap();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(run.Echoes(), std::optional<bool>(true));
    run.WaitForEnd(Clock::now() + std::chrono::seconds(1));
  }
  const std::string shown = run.visible();
  EXPECT_NE(shown.find(kPrompt), std::string::npos) << shown;
  EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
}

}  // namespace
