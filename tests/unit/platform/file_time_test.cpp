// Windows file times as Unix nanoseconds: exact within the range 64 bits of
// nanoseconds hold, the nearest end beyond it, never an overflow.
#include "platform/file_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FileTime, UnixNanosOfFileTime) {
  constexpr uint64_t kEpoch = platform::kFileTimeOfUnixEpoch;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    uint64_t ticks;
    int64_t want;
  } cases[] = {
      {kEpoch, 0},
      {kEpoch + 1, 100},
      {kEpoch - 1, -100},
      // 2024-05-06 07:08:09.1234567 UTC
      {kEpoch + 17149792891234567u, 1714979289123456700},
      // 1900-01-01 00:00:00 UTC
      {kEpoch - 22089888000000000u, -2208988800000000000},
      // the last and first 100 ns that 64 bits of nanoseconds hold (2262, 1677)
      {kEpoch + 92233720368547758u, 9223372036854775800},
      {kEpoch - 92233720368547758u, -9223372036854775800},
      {kEpoch + 92233720368547759u, kMax},
      {kEpoch - 92233720368547759u, kMin},
      {0, kMin},                                                  // 1601
      {static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), kMax},  // 30828
      {std::numeric_limits<uint64_t>::max(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::UnixNanosOfFileTime(c.ticks), c.want) << c.ticks;
}

}  // namespace
