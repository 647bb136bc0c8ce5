/*
 * Converts between calendar text and time values. Parsing moves a position through the text with
 * Take and Expect, which advance it just on success, and CalendarTime then refuses fields that
 * name no real date. The fields are read as UTC, and ParseRFC3339 subtracts the offset afterwards.
 * Formatting asks the platform for local or UTC fields and prints them. FormatWdlDateTime joins
 * both halves and hands back its input when it cannot read it.
 */
#include "timefmt/timefmt.h"

#include <charconv>
#include <cstdio>

#include "platform/civil_time.h"

namespace timefmt {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// Digits that also move `pos` past them.
bool Take(std::string_view s, size_t& pos, size_t n, int& out) {
  if (!Digits(s, pos, n, out)) return false;
  pos += n;
  return true;
}

std::string DateTimeText(const std::tm& tm, char sep) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, sep,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// Fills `tm` when the fields name a real calendar date and time of day.
bool CalendarTime(int y, int mo, int d, int h, int mi, int se, std::tm& tm) {
  // The month is checked before DaysInMonth, which indexes a table with it. 24:00:00 and a leap
  // second of 60 are refused. Negative hours, minutes and seconds are not tested, as the callers
  // build them from plain digits.
  if (mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h > 23 || mi > 59 || se > 59) return false;
  tm = {};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  return true;
}

// The catalogue's display form (FormatWdlDateTime).

constexpr long long kMillisThreshold = 1000000000000LL;

bool IsDigit(std::string_view s, size_t pos) { return pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; }

// A signed decimal 64-bit integer and nothing else ("+" allowed).
bool WholeInt64(std::string_view s, long long& out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

enum class Sep { T, Blanks };
enum class Fraction { None, ExactlySix, Any };

// A date at `pos`, and with `sep` a time after it; moves `pos` past what it read.
bool ReadWhen(std::string_view s, size_t& pos, bool with_time, Sep sep, Fraction frac, std::tm& tm) {
  int y, mo, d, h = 0, mi = 0, se = 0;
  if (!(Take(s, pos, 4, y) && Expect(s, pos, '-') && Take(s, pos, 2, mo) && Expect(s, pos, '-') &&
        Take(s, pos, 2, d)))
    return false;
  if (with_time) {
    if (sep == Sep::T) {
      if (!Expect(s, pos, 'T')) return false;
    } else {
      if (!Expect(s, pos, ' ')) return false;
      while (pos < s.size() && s[pos] == ' ') ++pos;
    }
    // The hour has one or two digits.
    if (!IsDigit(s, pos)) return false;
    // "9:05:00" and "09:05:00" both pass; an hour such as 29 is left for CalendarTime to refuse.
    h = s[pos++] - '0';
    if (IsDigit(s, pos)) h = h * 10 + (s[pos++] - '0');
    if (!(Expect(s, pos, ':') && Take(s, pos, 2, mi) && Expect(s, pos, ':') && Take(s, pos, 2, se))) return false;
    const bool mark = pos < s.size() && (s[pos] == '.' || s[pos] == ',');
    if (frac == Fraction::ExactlySix) {
      int ignored;
      if (!mark || !Digits(s, pos + 1, 6, ignored)) return false;
      // The mark and its six digits make 7. A seventh digit would stay unread and fail the suffix
      // test in Whole.
      pos += 7;
    } else if (frac == Fraction::Any && mark && IsDigit(s, pos + 1)) {
      pos += 1;
      while (IsDigit(s, pos)) ++pos;
    }
  }
  return CalendarTime(y, mo, d, h, mi, se, tm);
}

bool Whole(std::string_view s, bool with_time, Sep sep, Fraction frac, std::string_view suffix, std::tm& tm) {
  size_t pos = 0;
  if (!ReadWhen(s, pos, with_time, sep, frac, tm)) return false;
  // What ReadWhen left over must be the suffix exactly, so an empty suffix means that the text
  // ends there.
  return s.substr(pos) == suffix;
}

std::string Display(std::time_t t, std::string_view fallback) {
  std::tm tm{};
  if (!platform::LocalTime(t, tm)) return std::string(fallback);
  char buf[96];
  // The year is widened before 1900 is added, so a huge year cannot overflow int. Month and day
  // get no leading zero: 2024-5-1 08:00:00.
  std::snprintf(buf, sizeof buf, "%lld-%d-%d %02d:%02d:%02d", static_cast<long long>(tm.tm_year) + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

std::string FormatLocal(std::time_t t) {
  std::tm tm{};
  platform::LocalTime(t, tm);
  std::string out = DateTimeText(tm, 'T');
  long off = platform::UtcOffset(t);
  if (off == 0) return out + "Z";
  const char sign = off < 0 ? '-' : '+';
  // The sign is kept apart so that the division works on a positive number: -12600 gives 3 hours
  // and 1800 seconds, printed as -03:30.
  if (off < 0) off = -off;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, (off % 3600) / 60);
  return out + buf;
}

std::string FormatUTC(std::time_t t) {
  std::tm tm{};
  if (!platform::UtcTime(t, tm)) return "";
  return DateTimeText(tm, 'T') + "Z";
}

std::string FormatLocalPlain(std::time_t t) {
  std::tm tm{};
  if (!platform::LocalTime(t, tm)) return "";
  return DateTimeText(tm, ' ');
}

bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
  // Comparing n with the remaining length cannot wrap around, as pos + n could.
  if (pos > s.size() || n > s.size() - pos) return false;
  out = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// `month` must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// `pos` may stop partway when this fails, so a caller must not read on from it.
bool ReadDateTime(std::string_view s, size_t& pos, char sep, std::tm& tm) {
  int y, mo, d, h, mi, se;
  if (!(Take(s, pos, 4, y) && Expect(s, pos, '-') && Take(s, pos, 2, mo) && Expect(s, pos, '-') &&
        Take(s, pos, 2, d) && Expect(s, pos, sep) && Take(s, pos, 2, h) && Expect(s, pos, ':') &&
        Take(s, pos, 2, mi) && Expect(s, pos, ':') && Take(s, pos, 2, se)))
    return false;
  return CalendarTime(y, mo, d, h, mi, se, tm);
}

std::optional<Micros> ParseRFC3339(std::string_view s) {
  size_t pos = 0;
  std::tm tm;
  if (!ReadDateTime(s, pos, 'T', tm)) return std::nullopt;
  long long frac_us = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    // The first digit is worth 100000 microseconds, so ".25" gives 200000 + 50000. After six
    // digits scale is 0, and further digits are read but add nothing.
    long long scale = 100000;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      frac_us += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  long offset = 0;
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int sign = s[pos] == '-' ? -1 : 1, oh, om;
    ++pos;
    if (!(Take(s, pos, 2, oh) && Expect(s, pos, ':') && Take(s, pos, 2, om)) || oh > 23 || om > 59)
      return std::nullopt;
    offset = sign * (oh * 3600L + om * 60L);
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  // Local time minus its offset is UTC: 08:00:00+02:00 becomes 06:00:00.
  long long secs = static_cast<long long>(platform::FromUtc(tm)) - offset;
  return Micros(std::chrono::duration_cast<microseconds>(seconds(secs)) + microseconds(frac_us));
}

std::optional<std::string> RFC3339ToLocal(std::string_view text) {
  auto t = ParseRFC3339(text);
  if (!t) return std::nullopt;
  // Rounds down, not toward zero: half a second before the epoch belongs to second -1, not 0.
  return FormatLocal(static_cast<std::time_t>(std::chrono::floor<seconds>(*t).time_since_epoch().count()));
}

std::string FormatWdlDateTime(std::string_view s) {
  if (s.empty()) return "";
  long long n = 0;
  // 1700000000000 becomes 1700000000 seconds. A smaller number such as 1700000000 matches no date
  // form below and comes back unchanged.
  if (WholeInt64(s, n) && n > kMillisThreshold) return Display(static_cast<std::time_t>(n / 1000), s);

  std::string z;
  z.reserve(s.size());
  for (char c : s) {
    if (c == 'Z') {
      z += "+00:00";
    } else {
      z += c;
    }
  }
  std::tm tm{};
  // The forms are tried in turn, and a later success overwrites what an earlier attempt left in
  // tm. "+00:00" is accepted only after exactly six fraction digits; the other forms allow no
  // offset.
  const bool read = Whole(z, true, Sep::T, Fraction::ExactlySix, "", tm) ||
                    Whole(z, true, Sep::T, Fraction::ExactlySix, "+00:00", tm) ||
                    Whole(z, true, Sep::T, Fraction::Any, "", tm) ||
                    Whole(z, true, Sep::Blanks, Fraction::Any, "", tm) ||
                    Whole(z, false, Sep::T, Fraction::None, "", tm);
  if (!read) return std::string(s);
  // A text without an offset counts as UTC too, and is then shown in local time.
  return Display(platform::FromUtc(tm), s);
}

}  // namespace timefmt
