#pragma once
// Random bytes from the kernel's cryptographic source.
#include <cstddef>

namespace platform {

// Fills `buf` with `n` bytes from getrandom(2); should the kernel refuse,
// the rest come from std::random_device. Never fails.
void RandomBytes(unsigned char* buf, size_t n);

}  // namespace platform
