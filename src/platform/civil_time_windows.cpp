#include "platform/civil_time.h"

namespace platform {

bool LocalTime(std::time_t t, std::tm& out) {
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return false;
  out = tm;
  return true;
}

bool UtcTime(std::time_t t, std::tm& out) {
  std::tm tm{};
  if (gmtime_s(&tm, &t) != 0) return false;
  out = tm;
  return true;
}

std::time_t FromUtc(std::tm& tm) { return _mkgmtime(&tm); }

long UtcOffset(std::time_t t) {
  // The local calendar time read back as if it were UTC is ahead of `t` by
  // the offset.
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return 0;
  tm.tm_isdst = 0;
  return static_cast<long>(_mkgmtime(&tm) - t);
}

}  // namespace platform
