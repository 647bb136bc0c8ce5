#pragma once
// Calendar time in the local time zone and in UTC, thread-safe.
#include <ctime>

namespace platform {

// The calendar time of `t` in the local time zone; false when out of range
// (`out` is then left as it was).
bool LocalTime(std::time_t t, std::tm& out);
// The calendar time of `t` in UTC; false when out of range.
bool UtcTime(std::time_t t, std::tm& out);
// The instant that a calendar time in UTC names (fields out of range are
// carried over, as timegm does).
std::time_t FromUtc(std::tm& tm);
// The local time zone's offset from UTC at `t`, in seconds east of UTC.
long UtcOffset(std::time_t t);

}  // namespace platform
