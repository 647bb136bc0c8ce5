#pragma once
// Windows file times (FILETIME: 100-nanosecond steps since 1601-01-01 UTC)
// as the Unix nanoseconds vorn keeps.
#include <cstdint>
#include <limits>

namespace platform {

// The FILETIME 1970-01-01 00:00:00 UTC.
inline constexpr uint64_t kFileTimeOfUnixEpoch = 116444736000000000u;

// Nanoseconds since 1970 of a FILETIME. Those before 1678 or after 2262,
// beyond what 64 bits of nanoseconds hold, come out as the least or the
// greatest value.
constexpr int64_t UnixNanosOfFileTime(uint64_t ticks) {
  constexpr uint64_t kMostTicks = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 100);
  if (ticks >= kFileTimeOfUnixEpoch) {
    const uint64_t after = ticks - kFileTimeOfUnixEpoch;
    return after > kMostTicks ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(after) * 100;
  }
  const uint64_t before = kFileTimeOfUnixEpoch - ticks;
  return before > kMostTicks ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(before) * 100;
}

}  // namespace platform
