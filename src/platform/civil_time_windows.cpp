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

// _mkgmtime stops at the year 3000 (a token "valid until 9999" would read as
// expired): the days are counted here, fields out of range carried over.
std::time_t FromUtc(std::tm& tm) {
  long long year = tm.tm_year + 1900LL + tm.tm_mon / 12;
  long long mon = tm.tm_mon % 12;
  if (mon < 0) {
    mon += 12;
    --year;
  }
  // Days since 1970-01-01 of the first of the month (civil calendar; the
  // year counted from March, so that the leap day comes last).
  const long long y = mon < 2 ? year - 1 : year;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long mp = (mon + 10) % 12;  // March 0 ... February 11
  const long long doy = (153 * mp + 2) / 5;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = era * 146097 + doe - 719468 + (tm.tm_mday - 1);
  const auto t = static_cast<std::time_t>(days * 86400 + tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec);
  UtcTime(t, tm);  // the fields brought into range, as timegm leaves them
  return t;
}

long UtcOffset(std::time_t t) {
  // The local calendar time read back as if it were UTC is ahead of `t` by
  // the offset.
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return 0;
  tm.tm_isdst = 0;
  return static_cast<long>(_mkgmtime(&tm) - t);
}

}  // namespace platform
