/*
 * Fills a buffer from the system generator; std::random_device supplies whatever a failed call
 * left unfilled.
 */
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <climits>
#include <random>

namespace platform {

void RandomBytes(unsigned char* buf, size_t n) {
  // The system's generator, as on other systems the kernel's.
  size_t got = 0;
  while (got < n) {
    // The call's length is 32-bit, so a larger `n` takes several rounds.
    const ULONG want = static_cast<ULONG>(std::min<size_t>(n - got, ULONG_MAX));
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, buf + got, want, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) break;
    got += want;
  }
  if (got < n) {
    std::random_device rd;
    // Chunks already filled are kept; each draw gives only its low byte.
    for (size_t i = got; i < n; ++i) buf[i] = static_cast<unsigned char>(rd());
  }
}

}  // namespace platform
