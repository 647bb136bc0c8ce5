#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace platform {

void RandomBytes(unsigned char* buf, size_t n) {
  // Straight from the kernel: OpenSSL's generator would first set itself up,
  // costing more than all the rest of a local command.
  size_t got = 0;
  while (got < n) {
    ssize_t r = getrandom(buf + got, n - got, 0);
    if (r > 0) {
      got += static_cast<size_t>(r);
    } else if (r < 0 && errno != EINTR) {
      break;
    }
  }
  if (got < n) {
    std::random_device rd;
    for (size_t i = got; i < n; ++i) buf[i] = static_cast<unsigned char>(rd());
  }
}

}  // namespace platform
