// The parts of the console interface that are the same on every system.
#include <cerrno>
#include <cstring>

#include "platform/console.h"
#include "platform/file_ops.h"

namespace platform {

tl::expected<std::string, std::string> ReadLineFromFd(int fd) {
  std::string line;
  bool kept = false;
  while (true) {
    char c = 0;
    const ssize_t n = ReadSome(fd, &c, 1);
    if (n < 0) return tl::unexpected(std::string(std::strerror(errno)));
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

}  // namespace platform
