// The hidden token prompt of `vorn auth login` on a real terminal (a
// pseudo-terminal here): a Ctrl-C or a termination request while echo is off
// ends the login as the signal would, and leaves the terminal echoing again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "support/pty_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::PtyRun;

TEST(HiddenPrompt, EchoComesBackWhenASignalEndsTheLogin) {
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
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    ASSERT_TRUE(run.WaitForText("Paste your Personal Access Token: ", deadline));
    // Echo goes off right after the prompt.
    while (run.Echoes() != std::optional<bool>(false)) {
      ASSERT_LT(Clock::now(), deadline) << "echo never turned off";
      usleep(5000);
    }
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

}  // namespace
