/*
 * Runs vorn, or its Windows build under Wine, on a pseudo-terminal whose master side the test
 * reads. The constructor turns the argument list and environment from CommandFor into a forked
 * child; the waiting methods for text and end then pull output through ReadSome into seen_, which
 * only grows, and search all of it. Output is read only during those waits, so a program that
 * fills the terminal's buffer stalls until the next one. Reap blocks without a deadline, so wait
 * for the end first when the program may still write.
 */
#include "support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "support/scoped_env.h"

namespace testsupport {
namespace {

// An empty variable counts as unset, so VORN_TEST_WINE_VORN="" still gives the native run.
const char* Setting(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

// A Linux path as Wine's drive Z: (the root folder) names it.
std::string WinePath(const std::string& path) {
  // For example, /tmp/a becomes Z:\tmp\a.
  std::string out = "Z:" + path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

struct Command {
  std::vector<std::string> argv;
  std::map<std::string, std::string> env;
};

// vorn itself, or vorn.exe under Wine through the launcher, which hands it
// the profile folder (Wine puts its own USERPROFILE in place of the
// caller's), the tests' time zone in the C runtime's form and the VORN_*
// settings.
Command CommandFor(const VornEnv& env, const std::vector<std::string>& args, const PtyOptions& options) {
  Command c;
  if (!ConsoleUnderWine()) {
    c.argv = {VornBinary()};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.env = env.Environment();
    return c;
  }
  // Setting cannot return null here, because ConsoleUnderWine has just found both variables set.
  c.argv = {"wine", Setting("VORN_TEST_WINE_LAUNCHER")};
  if (options.echo_after) c.argv.push_back("--echo-after");
  c.argv.push_back("USERPROFILE=" + WinePath(env.home().string()));
  c.argv.push_back("TZ=" + WindowsTimeZone(kTestTimeZone));
  for (const auto& [k, v] : env.Environment()) {
    // Only the VORN_ settings travel as launcher arguments; the environment built below for wine
    // itself leaves them out.
    if (k.rfind("VORN_", 0) == 0) c.argv.push_back(k + "=" + v);
  }
  c.argv.push_back("--");
  c.argv.push_back(WinePath(Setting("VORN_TEST_WINE_VORN")));
  c.argv.insert(c.argv.end(), args.begin(), args.end());
  c.env = {{"HOME", env.home().string()}, {"PATH", "/usr/local/bin:/usr/bin:/bin"}, {"LC_ALL", "C.UTF-8"}};
  for (const char* keep : {"WINEPREFIX", "WINEDEBUG", "WINEDLLOVERRIDES", "WINESERVER"}) {
    if (const char* v = Setting(keep)) c.env[keep] = v;
  }
  return c;
}

}  // namespace

bool ConsoleUnderWine() {
  return Setting("VORN_TEST_WINE_VORN") != nullptr && Setting("VORN_TEST_WINE_LAUNCHER") != nullptr;
}

PtyRun::PtyRun(const VornEnv& env, const std::vector<std::string>& args, const PtyOptions& options) {
  CountRun();
  Command command = CommandFor(env, args, options);
  // The pointer arrays refer into these strings, so each list is filled completely before its
  // pointers are taken: a later push_back could move the text.
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : command.env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp, argv;
  for (auto& s : env_strings) envp.push_back(s.data());
  for (auto& s : command.argv) argv.push_back(s.data());
  envp.push_back(nullptr);
  argv.push_back(nullptr);
  // A wide terminal: Wine's console wraps long lines with cursor moves.
  winsize wide{.ws_row = 50, .ws_col = 250, .ws_xpixel = 0, .ws_ypixel = 0};
  pid_ = forkpty(&master_, nullptr, nullptr, ConsoleUnderWine() ? &wide : nullptr);
  if (pid_ == 0) {
    // The child leaves through _exit so that the test process's exit handlers and buffered output
    // do not run twice; 126 means chdir failed, 127 that the program could not be started.
    if (chdir(env.home().c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

PtyRun::~PtyRun() {
  // After Reap the pid may belong to another process, so it must not be signalled again.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtyRun::ReadSome() {
  pollfd p{master_, POLLIN, 0};
  // A timeout counts as "nothing yet" and returns true, leaving the caller's deadline to end the
  // loop.
  if (poll(&p, 1, 50) <= 0) return true;
  char buf[4096];
  const ssize_t n = read(master_, buf, sizeof buf);
  // Once the program has closed its side, reading fails (EIO) on Linux.
  if (n <= 0) return false;
  seen_.append(buf, static_cast<size_t>(n));
  return true;
}

bool PtyRun::WaitForText(const std::string& text, Clock::time_point deadline) {
  // The search comes before the deadline check, so text already received is found even with a
  // deadline in the past.
  while (seen_.find(text) == std::string::npos) {
    if (Clock::now() >= deadline || !ReadSome()) return false;
  }
  return true;
}

bool PtyRun::WaitForVisible(const std::string& text, Clock::time_point deadline) {
  while (visible().find(text) == std::string::npos) {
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

std::string PtyRun::visible() const { return VisibleText(seen_); }

std::optional<bool> PtyRun::Echoes() const {
  termios t{};
  if (tcgetattr(master_, &t) != 0) return std::nullopt;
  return (t.c_lflag & ECHO) != 0;
}

bool PtyRun::WaitForEchoOff(Clock::time_point deadline) const {
  // Unreadable settings (nullopt) differ from false too, so they keep the loop waiting.
  while (Echoes() != std::optional<bool>(false)) {
    if (Clock::now() >= deadline) return false;
    usleep(5000);
  }
  return true;
}

int PtyRun::Reap() {
  int status = 0;
  waitpid(pid_, &status, 0);
  reaped_ = true;
  return status;
}

}  // namespace testsupport
