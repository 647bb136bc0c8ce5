#include "support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

PtyRun::PtyRun(const VornEnv& env, const std::vector<std::string>& args) {
  std::vector<std::string> env_strings, argv_strings = {VornBinary()};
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

PtyRun::~PtyRun() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyRun::ReadSome() {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, 50) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  // Once the program has closed its side, reading fails (EIO) on Linux.
  if (n <= 0) return false;
  seen_.append(buf, static_cast<size_t>(n));
  return true;
}

bool PtyRun::WaitForText(const std::string& text, Clock::time_point deadline) {
  while (seen_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !ReadSome()) return false;
  }
  return true;
}

bool PtyRun::WaitForEnd(Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (!ReadSome()) return true;
  }
  return false;
}

std::optional<bool> PtyRun::Echoes() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return std::nullopt;
  return (t.c_lflag & ECHO) != 0;
}

int PtyRun::Reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  reaped_ = true;
  return status;
}

}  // namespace testsupport
