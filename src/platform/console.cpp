#include "platform/console.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

// Puts the terminal's saved settings back when it goes out of scope.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

bool IsTerminal(int fd) {
  termios t{};
  return tcgetattr(fd, &t) == 0;
}

tl::expected<std::string, std::string> ReadLineFromFd(int fd) {
  std::string line;
  bool kept = false;
  while (true) {
    char c = 0;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(std::string(std::strerror(errno)));
    }
    if (n == 0) {
      if (kept) return line;
      return tl::unexpected(std::string("EOF"));
    }
    if (c == '\n') return line;
    if (c == '\r') continue;
    line.push_back(c);
    kept = true;
  }
}

tl::expected<std::string, std::string> ReadPasswordLine(int fd) {
  EchoOff guard(fd);
  if (!guard.active()) return tl::unexpected(std::string("cannot turn off terminal echo"));
  return ReadLineFromFd(fd);
}

void SetConsoleUTF8() {}

}  // namespace platform

