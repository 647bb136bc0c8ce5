// The time zone a test fixes holds whatever zone this process read before.
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>

#include "platform/civil_time.h"

namespace {

// 2026-01-15T12:00:00Z and 2026-07-15T11:00:00Z.
constexpr std::time_t kWinter = 1768478400;
constexpr std::time_t kSummer = 1784113200;

int LocalHour(std::time_t t) {
  std::tm tm{};
  EXPECT_TRUE(platform::LocalTime(t, tm));
  return tm.tm_hour;
}

TEST(ScopedTimeZone, DaylightSavingAfterOtherZones) {
  struct Case {
    const char* before;  // nullptr: the system's own zone (TZ unset)
  } cases[] = {{nullptr}, {"Asia/Shanghai"}, {"UTC0"}, {"America/New_York"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "the system's zone");
    {
      std::optional<testsupport::ScopedTimeZone> other;
      std::optional<testsupport::ScopedEnv> unset;
      if (c.before) {
        other.emplace(c.before);
      } else {
        unset.emplace("TZ", std::nullopt);
        tzset();
      }
      LocalHour(kSummer);
    }
    testsupport::ScopedTimeZone ny("America/New_York");
    EXPECT_EQ(LocalHour(kWinter), 7);  // EST
    EXPECT_EQ(LocalHour(kSummer), 7);  // EDT
    EXPECT_EQ(platform::UtcOffset(kSummer), -4 * 3600);
  }
}

}  // namespace
