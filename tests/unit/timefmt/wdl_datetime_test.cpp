// The catalogue's display of points in time.
#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "timefmt/timefmt.h"

namespace {

TEST(FormatWdlDateTime, FormsInUtcPlus8) {
  testsupport::ScopedTimeZone tz;
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      // Epoch milliseconds: strictly above 10^12, whole seconds kept.
      {"1700000000000", "2023-11-15 06:13:20"},  // 22:13:20 UTC the day before
      {"1700000000999", "2023-11-15 06:13:20"},
      {"+1700000000000", "2023-11-15 06:13:20"},
      {"1000000000000", "1000000000000"},
      {"1700000000", "1700000000"},  // seconds are not read
      {"99999999999999999999", "99999999999999999999"},
      // Date and time with a T.
      {"2024-03-05T07:08:09.123456", "2024-3-5 15:08:09"},
      {"2024-03-05T07:08:09,123456", "2024-3-5 15:08:09"},
      {"2024-03-05T07:08:09.123456Z", "2024-3-5 15:08:09"},
      {"2024-03-05T07:08:09.123456+00:00", "2024-3-5 15:08:09"},
      {"2024-03-05T07:08:09", "2024-3-5 15:08:09"},
      {"2024-03-05T7:08:09.999999999999", "2024-3-5 15:08:09"},
      {"2024-12-31T20:00:00", "2025-1-1 04:00:00"},
      // Only the six-digit fraction takes the zero offset.
      {"2024-03-05T07:08:09Z", "2024-03-05T07:08:09Z"},
      {"2024-03-05T07:08:09.123Z", "2024-03-05T07:08:09.123Z"},
      {"2024-03-05T07:08:09+08:00", "2024-03-05T07:08:09+08:00"},
      {"2024-03-05T07:08:09.", "2024-03-05T07:08:09."},
      // Date and time with blanks, and a date alone.
      {"2024-03-05 07:08:09.5", "2024-3-5 15:08:09"},
      {"2024-03-05   07:08:09", "2024-3-5 15:08:09"},
      {"2024-03-05", "2024-3-5 08:00:00"},
      {"2024-02-29", "2024-2-29 08:00:00"},
      // Out of range or not a whole form.
      {"2024-02-30", "2024-02-30"},
      {"2023-02-29", "2023-02-29"},
      {" 2024-03-05", " 2024-03-05"},
      {"2024-3-05", "2024-3-05"},
      {"2024-03-05T24:00:00", "2024-03-05T24:00:00"},
      {"2024-03-05T07:60:00", "2024-03-05T07:60:00"},
      {"Zulu", "Zulu"},
  };
  for (const auto& c : cases) EXPECT_EQ(timefmt::FormatWdlDateTime(c.in), c.want) << c.in;
}

TEST(FormatWdlDateTime, UtcMachineShowsUtcValues) {
  testsupport::ScopedTimeZone tz("UTC0");
  EXPECT_EQ(timefmt::FormatWdlDateTime("2024-03-05T07:08:09.123456"), "2024-3-5 07:08:09");
  EXPECT_EQ(timefmt::FormatWdlDateTime("1700000000000"), "2023-11-14 22:13:20");
}

}  // namespace
