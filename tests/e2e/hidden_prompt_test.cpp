// The hidden token prompt of `vorn auth login` on a real terminal (a
// pseudo-terminal here): a Ctrl-C or a termination request while echo is off
// ends the login as the signal would, and leaves the terminal echoing again.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/vorn_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// vorn on the slave side of a new pseudo-terminal; killed if still running
// when the test is done with it.
class PtyRun {
 public:
  PtyRun(const testsupport::VornEnv& env, const std::vector<std::string>& args) {
    std::vector<std::string> env_strings, argv_strings = {testsupport::VornBinary()};
    for (const auto& [k, v] : env.Environment()) env_strings.push_back(k + "=" + v);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> envp, argv;
    for (auto& s : env_strings) envp.push_back(s.data());
    for (auto& s : argv_strings) argv.push_back(s.data());
    envp.push_back(nullptr);
    argv.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(env.home().c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

  // Reads the terminal until `text` has appeared; false at the deadline.
  bool WaitForText(const std::string& text, Clock::time_point deadline) {
    while (seen_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[256];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Whether the terminal echoes; nullopt when its settings cannot be read.
  std::optional<bool> Echoes() const {
    termios t{};
    if (tcgetattr(master_, &t) != 0) return std::nullopt;
    return (t.c_lflag & ECHO) != 0;
  }

  // Waits for the process to end; its wait status.
  int Reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    reaped_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string seen_;
};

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
