#include "platform/console.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

// What the signal handler needs to put the terminal back: set before the
// handlers are installed, cleared after they are removed.
volatile sig_atomic_t g_restore_fd = -1;
termios g_restore_state{};

constexpr int kRestoreSignals[] = {SIGINT, SIGTERM};
struct sigaction g_previous[2]{};

int SignalIndex(int sig) { return sig == SIGINT ? 0 : 1; }

// Ctrl-C or a termination request while echo is off: restore the terminal,
// then end the way the signal would have ended the process without us (the
// previous disposition, raised again once this handler returns).
extern "C" void RestoreTerminalAndResignal(int sig) {
  const int fd = g_restore_fd;
  if (fd >= 0) (void)tcsetattr(fd, TCSANOW, &g_restore_state);
  (void)sigaction(sig, &g_previous[SignalIndex(sig)], nullptr);
  (void)raise(sig);
}

// Turns echo off on a terminal and puts its saved settings back when it goes
// out of scope, and also when SIGINT or SIGTERM ends the process meanwhile.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    g_restore_state = saved_;
    g_restore_fd = fd_;
    for (int sig : kRestoreSignals) {
      struct sigaction previous {};
      if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
      struct sigaction act {};
      act.sa_handler = RestoreTerminalAndResignal;
      sigemptyset(&act.sa_mask);
      for (int other : kRestoreSignals) sigaddset(&act.sa_mask, other);
      if (sigaction(sig, &act, &g_previous[SignalIndex(sig)]) == 0) installed_[SignalIndex(sig)] = true;
    }
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    for (int sig : kRestoreSignals) {
      if (installed_[SignalIndex(sig)]) (void)sigaction(sig, &g_previous[SignalIndex(sig)], nullptr);
    }
    g_restore_fd = -1;
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
  bool installed_[2] = {false, false};
};

}  // namespace

bool IsTerminal(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0;
}

tl::expected<std::string, std::string> ReadPasswordLine(int fd) {
  EchoOff guard(fd);
  if (!guard.active()) return tl::unexpected(std::string("cannot turn off terminal echo"));
  return ReadLineFromFd(fd);
}

void SetConsoleUTF8() {}

std::optional<bool> StartupCodePageAmbiguousWide() { return std::nullopt; }

}  // namespace platform

