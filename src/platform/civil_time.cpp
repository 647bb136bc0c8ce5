/*
 * Wraps the C library's calendar calls in their reentrant forms, which fill the caller's tm
 * instead of shared static storage.
 */
#include "platform/civil_time.h"

namespace platform {

bool LocalTime(std::time_t t, std::tm& out) { return ::localtime_r(&t, &out) != nullptr; }

bool UtcTime(std::time_t t, std::tm& out) { return ::gmtime_r(&t, &out) != nullptr; }

std::time_t FromUtc(std::tm& tm) { return ::timegm(&tm); }

// Seconds east of UTC in force at `t` itself, daylight saving included; 0 when the conversion
// fails.
long UtcOffset(std::time_t t) {
  std::tm tm{};
  if (::localtime_r(&t, &tm) == nullptr) return 0;
  return tm.tm_gmtoff;
}

}  // namespace platform
