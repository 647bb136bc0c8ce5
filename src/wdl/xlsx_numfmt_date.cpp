// Date and time sections of a format code. A serial value counts days: in
// the 1900 system day 1 is 1900-01-01 and day 60 the 1900-02-29 that
// spreadsheets keep for compatibility although it never was; in the 1904
// system day 0 is 1904-01-01. The fraction of a day is the time, rounded to
// the shown precision of the seconds.
#include <array>
#include <cmath>
#include <string>

#include "wdl/xlsx_numfmt_internal.h"

namespace wdl::numfmt {
namespace {

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long DaysFromCivil(long y, long m, long d) {
  y -= m <= 2 ? 1 : 0;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  long year, month, day;
};

Civil CivilFromDays(long z) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The date of a day number counted in the 1900 system.
Civil DateOf(long day) {
  if (day == 0) return {1900, 1, 0};
  if (day == 60) return {1900, 2, 29};
  return CivilFromDays(DaysFromCivil(1899, 12, day < 60 ? 31 : 30) + day);
}

// A count (never negative here) with zeros before it up to the width.
std::string Padded(long n, int width) {
  std::string digits = std::to_string(n);
  if (digits.size() < static_cast<size_t>(width)) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return digits;
}

// The date or time token before (step -1) or after (step 1) token i.
const Token* Neighbour(const Section& s, size_t i, int step) {
  for (size_t j = i + step; j < s.size(); j += step) {
    if (s[j].kind == Kind::kDate || s[j].kind == Kind::kElapsed) return &s[j];
  }
  return nullptr;
}

// "m" stands for minutes right after hours or right before seconds, else
// for the month.
bool IsMinutes(const Section& s, size_t i) {
  const Token* before = Neighbour(s, i, -1);
  const Token* after = Neighbour(s, i, 1);
  return (before != nullptr && before->ch == 'h') || (after != nullptr && after->ch == 's');
}

}  // namespace

std::optional<std::string> FormatDateSection(const Section& s, double value, bool date1904) {
  // Decimal places of the seconds: the zeros after a point.
  int places = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i].kind != Kind::kPoint) continue;
    for (size_t j = i + 1; j < s.size() && s[j].kind == Kind::kDigit && s[j].ch == '0'; ++j) ++places;
    break;
  }
  if (places > 3) places = 3;
  const long unit = places == 0 ? 1 : places == 1 ? 10 : places == 2 ? 100 : 1000;
  if (value >= 2958466 - (date1904 ? 1462 : 0)) return std::nullopt;  // past 9999-12-31
  const long long ticks = std::llround(value * 86400.0 * static_cast<double>(unit));
  const long day = static_cast<long>(ticks / (86400LL * unit));
  const long long in_day = ticks % (86400LL * unit);
  const long second = static_cast<long>(in_day / unit), sub = static_cast<long>(in_day % unit);
  const long serial = day + (date1904 ? 1462 : 0);
  const Civil date = DateOf(serial);
  if (date.year > 9999) return std::nullopt;
  const long hour = second / 3600, minute = second / 60 % 60, sec = second % 60;
  bool twelve = false;
  for (const Token& t : s) twelve = twelve || t.kind == Kind::kAmPm;

  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    const int n = t.count;
    switch (t.kind) {
      case Kind::kLiteral: out += t.text; break;
      case Kind::kComma: out += ","; break;
      case Kind::kSlash: out += "/"; break;
      case Kind::kPercent: out += "%"; break;
      case Kind::kFixed: out += t.ch; break;
      case Kind::kPoint:
        if (places == 0) {
          out += ".";
          break;
        }
        out += "." + Padded(sub, places);
        while (i + 1 < s.size() && s[i + 1].kind == Kind::kDigit && s[i + 1].ch == '0') ++i;
        break;
      case Kind::kAmPm: {
        const bool pm = hour >= 12;
        const bool lower = t.text[0] == 'a' || t.text[0] == 'p';
        std::string mark = t.text.size() == 3 ? (pm ? "P" : "A") : (pm ? "PM" : "AM");
        if (lower) {
          for (char& c : mark) c = static_cast<char>(c - 'A' + 'a');
        }
        out += mark;
        break;
      }
      case Kind::kElapsed: {
        const long long total = static_cast<long long>(day) * 86400 + second;
        const long long shown = t.ch == 'h' ? total / 3600 : t.ch == 'm' ? total / 60 : total;
        out += Padded(static_cast<long>(shown), n);
        break;
      }
      case Kind::kDate:
        if (t.ch == 'y') {
          out += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
        } else if (t.ch == 'm' && n <= 2 && IsMinutes(s, i)) {
          out += Padded(minute, n);
        } else if (t.ch == 'm') {
          const char* name = kMonths[static_cast<size_t>(date.month - 1)];
          out += n <= 2 ? Padded(date.month, n) : n == 3 ? std::string(name, 3) : n == 5 ? std::string(name, 1) : name;
        } else if (t.ch == 'd') {
          const char* name = kWeekdays[static_cast<size_t>((serial + 6) % 7)];
          out += n <= 2 ? Padded(date.day, n) : n == 3 ? std::string(name, 3) : name;
        } else if (t.ch == 'h') {
          const long h = twelve ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
          out += Padded(h, n > 2 ? 2 : n);
        } else {
          out += Padded(sec, n > 2 ? 2 : n);
        }
        break;
      default:
        return std::nullopt;  // digits, General or exponents among date parts
    }
  }
  return out;
}

}  // namespace wdl::numfmt
