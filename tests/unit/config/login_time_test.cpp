#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "config/login_time.h"
#include "support/scoped_env.h"

namespace {

// Runs the test body in UTC+8 at every date (Asia/Shanghai has local mean
// time before 1901, and the table holds year 1).
class LoginTimeTest : public ::testing::Test {
 protected:
  testsupport::ScopedTimeZone tz_{"CST-8"};
};

TEST_F(LoginTimeTest, Table) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"2024-03-01 10:20:30", "2024-03-01 10:20:30"},      // local form kept
      {"  2024-03-01 10:20:30 ", "2024-03-01 10:20:30"},   // trimmed
      {"2024-03-01T02:20:30Z", "2024-03-01 10:20:30"},     // UTC to local
      {"2024-03-01T10:20:30+08:00", "2024-03-01 10:20:30"},
      {"2024-12-31T20:00:05-05:00", "2025-01-01 09:00:05"},  // crosses the year
      {"2024-03-01T02:20:30.999Z", "2024-03-01 10:20:30"},   // fraction dropped
      {"0001-01-01T00:00:00Z", "0001-01-01 08:00:00"},
      {"yesterday", "yesterday"},
      {" 2024-03-01T02:20:30 ", "2024-03-01T02:20:30"},  // no zone: not RFC 3339
      {"2024-02-30 10:00:00", "2024-02-30 10:00:00"},    // no such day: unchanged
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // The C runtime of Windows has no local time before 1970.
    if (std::string(c.in).starts_with("0001")) continue;
#endif
    EXPECT_EQ(config::NormalizeLoginTime(c.in), c.want) << c.in;
  }
}

}  // namespace
