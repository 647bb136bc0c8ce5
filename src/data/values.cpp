/*
 * Turns typed text such as lists, wildcards, date ranges and sizes into query values, and formats
 * byte counts for display. The list, pair and range parsers cut their input with Split into views
 * of the caller's text and copy what they keep. NormalizeDate checks each end of a range, and
 * UnitPlace gives the power of 1024 for a size. No state is kept between calls.
 */
#include "data/values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "codes/try.h"
#include "text/quote.h"
#include "text/utf8.h"
#include "text/trim.h"

namespace data {
namespace {

std::string_view Trim(std::string_view s) { return text::Trim(s, text::Blanks::ASCII); }

// The pieces point into s, so its text must outlive them. At least one piece comes back: "" gives
// one empty piece, and "a,,b" split at "," gives "a", "" and "b".
std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> out;
  // An empty separator would match at pos without moving it, and the loop below would never end.
  if (sep.empty()) {
    out.push_back(s);
    return out;
  }
  size_t pos = 0;
  while (true) {
    size_t i = s.find(sep, pos);
    if (i == std::string_view::npos) {
      out.push_back(s.substr(pos));
      return out;
    }
    out.push_back(s.substr(pos, i - pos));
    pos = i + sep.size();
  }
}

// A date in one of the two layouts, as YYYY-MM-DD.
tl::expected<std::string, std::string> NormalizeDate(std::string_view piece) {
  auto digits = [&](size_t from, size_t n) {
    for (size_t k = from; k < from + n; ++k) {
      if (piece[k] < '0' || piece[k] > '9') return false;
    }
    return true;
  };
  for (char sep : {'-', '/'}) {
    // The length test comes first because the indexing here and in digits is unchecked. Both
    // separators must be the same, so "2024-01/01" fits neither layout.
    if (piece.size() != 10 || piece[4] != sep || piece[7] != sep) continue;
    if (!digits(0, 4) || !digits(5, 2) || !digits(8, 2)) continue;
    int y = std::atoi(std::string(piece.substr(0, 4)).c_str());
    int m = (piece[5] - '0') * 10 + (piece[6] - '0');
    int d = (piece[8] - '0') * 10 + (piece[9] - '0');
    if (m < 1 || m > 12 || d < 1) continue;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 1900 is not; 2023-02-29 exceeds a max of 28 and ends in the
    // error below.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int max = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    if (d > max) continue;
    std::string out(piece);
    out[4] = '-';
    out[7] = '-';
    return out;
  }
  return tl::unexpected("invalid date " + text::Quote(piece));
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The unit forms accepted, upper-cased, each with its power of 1024.
int UnitPlace(std::string_view unit) {
  static constexpr std::string_view kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
  std::string_view u = unit;
  // A lone letter stands for the unit it begins: "K" gives 1 and "M" gives 2. The scan starts at 1
  // because "B" is matched whole further down.
  if (u.size() == 1 && u != "B") {
    for (int i = 1; i < 9; ++i) {
      if (kUnits[i][0] == u[0]) return i;
    }
    return -1;
  }
  for (int i = 0; i < 9; ++i) {
    if (kUnits[i] == u) return i;
  }
  return -1;
}

}  // namespace

std::vector<std::string> FilterValues(std::string_view raw) {
  std::vector<std::string> out;
  if (raw.empty()) return out;
  for (std::string_view p : Split(raw, ",")) {
    p = Trim(p);
    if (!p.empty()) out.emplace_back(p);
  }
  return out;
}

std::string WildcardToRegex(std::string_view pattern) {
  // This return skips the escaping too: "a.b" stays "a.b", while "a.b*" becomes "a\.b.*".
  if (pattern.find_first_of("*?") == std::string_view::npos) return std::string(pattern);
  std::string out;
  out.reserve(pattern.size() + 8);
  for (size_t i = 0; i < pattern.size();) {
    size_t n = 0;
    char32_t cp = text::DecodeRune(pattern, i, &n);
    if (text::InvalidRune(cp, n)) {
      text::AppendRune(out, cp);  // an invalid byte becomes U+FFFD
    } else if (n > 1) {
      out.append(pattern.substr(i, n));
    } else if (cp == '*') {
      out += ".*";
    } else if (cp == '?') {
      out += '.';
    } else {
      if (std::string_view("\\.+()|[]{}^$").find(pattern[i]) != std::string_view::npos) out += '\\';
      out += pattern[i];
    }
    i += n;
  }
  return out;
}

void ProcessExclusiveOption(jsonv::Object& payload, const std::vector<std::string>& vals,
                            const std::string& key_single, const std::string& key_list) {
  if (vals.empty()) return;
  if (vals.size() == 1) {
    payload.set(key_single, vals.front());
    return;
  }
  jsonv::Array a;
  for (const auto& v : vals) a.emplace_back(v);
  payload.set(key_list, jsonv::Value(std::move(a)));
}

void ProcessCoexistentOption(jsonv::Object& payload, std::string_view option, const std::string& key_first,
                             const std::string& key_second, std::string_view sep) {
  if (option.empty()) return;
  auto parts = Split(option, sep);
  payload.set(key_first, std::string(Trim(parts[0])));
  // A trailing separator still makes a second piece: "a:" split at ":" sets key_second to empty
  // text.
  if (parts.size() == 2) payload.set(key_second, std::string(Trim(parts[1])));
}

tl::expected<TimeRange, std::string> ParseTimeRange(std::string_view s) {
  auto parts = Split(s, "~");
  TimeRange r;
  // Without "~" the one date gives both ends, covering that whole day. Pieces are not trimmed, so
  // a blank beside the "~" makes the date invalid.
  if (parts.size() == 1) {
    VORN_TRY_ASSIGN(auto d, NormalizeDate(parts[0]));
    r.start = d + " 00:00:00";
    r.end = d + " 23:59:59";
    return r;
  }
  if (parts.size() != 2) return tl::unexpected("invalid time range " + text::Quote(s));
  if (!parts[0].empty()) {
    VORN_TRY_ASSIGN(auto d, NormalizeDate(parts[0]));
    r.start = d + " 00:00:00";
  }
  if (!parts[1].empty()) {
    VORN_TRY_ASSIGN(auto d, NormalizeDate(parts[1]));
    r.end = d + " 23:59:59";
  }
  return r;
}

tl::expected<int64_t, std::string> HumanReadableToBytes(std::string_view s) {
  std::string_view t = Trim(s);
  if (t.empty()) return tl::unexpected(std::string("empty size"));
  // ^([+-]?[\d.]+)\s*([A-Za-z]{1,3})$ on the trimmed text.
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  size_t digits_from = i;
  while (i < t.size() && ((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) ++i;
  std::string_view number = t.substr(0, i);
  bool ok = i > digits_from;
  while (ok && i < t.size() && text::BlankAtFront(t.substr(i), text::Blanks::ASCII) != 0) ++i;
  size_t unit_from = i;
  while (ok && i < t.size() && IsAsciiLetter(t[i])) ++i;
  std::string_view unit = t.substr(unit_from, i - unit_from);
  // Text after the unit, a missing unit ("100") and a unit of four letters all fail here; "5KIB"
  // has the right shape and is refused by UnitPlace instead.
  if (!ok || i != t.size() || unit.empty() || unit.size() > 3) {
    return tl::unexpected("invalid size " + text::Quote(t));
  }
  std::string upper(unit);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  int place = UnitPlace(upper);
  if (place < 0) return tl::unexpected("unsupported unit " + text::Quote(upper));
  // from_chars does not accept a leading "+", and dropping "-" as well is what makes "-100M" equal
  // to "100M".
  std::string_view mant = number;
  if (!mant.empty() && (mant.front() == '+' || mant.front() == '-')) mant.remove_prefix(1);
  double v = 0;
  auto r = std::from_chars(mant.data(), mant.data() + mant.size(), v);
  // The scan above lets "1.2.3" through; from_chars stops at the second dot, and the end check
  // catches it.
  if (r.ec != std::errc() || r.ptr != mant.data() + mant.size()) {
    return tl::unexpected("invalid number " + text::Quote(number));
  }
  double bytes = std::round(std::fabs(v) * std::ldexp(1.0, 10 * place));
  // The bound is 2^63, which "8EB" just reaches and so fails. Converting such a double to int64_t
  // would be undefined, so the test must precede the cast.
  if (!(bytes < 9223372036854775808.0)) return tl::unexpected("size " + text::Quote(t) + " out of range");
  return static_cast<int64_t>(bytes);
}

std::string BytesToHumanReadable(int64_t n) {
  int shift = 0;
  const char* unit = "K";
  if (n >= (int64_t{1} << 40)) {
    shift = 40, unit = "T";
  } else if (n >= (int64_t{1} << 30)) {
    shift = 30, unit = "G";
  } else if (n >= (int64_t{1} << 20)) {
    shift = 20, unit = "M";
  } else if (n < 1024) {
    return std::to_string(n) + "B";
  } else {
    shift = 10;
  }
  // The shown value is double(n) / 2^shift, which is exact in binary; it is
  // rounded to two decimals here in integers so that an exact tie always
  // goes to the even digit, whatever the C library's printf does.
  using u128 = unsigned __int128;
  const auto whole = static_cast<uint64_t>(static_cast<double>(n));  // n ≥ 1024; 2^63 still fits
  // The product can pass 64 bits, as 2^63 * 100 does, hence the wider type.
  u128 scaled = static_cast<u128>(whole) * 100;
  u128 q = scaled >> shift;
  u128 rem = scaled & ((u128{1} << shift) - 1);
  u128 half = u128{1} << (shift - 1);
  // 1152 scales to 115200, giving q = 112 and rem = 512, an exact half; q is even and stays, for
  // 1.12K. 1408 gives 137 with the same half, and the odd q goes up to 138.
  if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  auto hundredths = static_cast<uint64_t>(q);
  std::string frac = std::to_string(hundredths % 100);
  // Keeps 1075 at "1.05K"; unpadded, its 5 hundredths would read as "1.5K".
  if (frac.size() < 2) frac.insert(0, "0");
  return std::to_string(hundredths / 100) + "." + frac + unit;
}

}  // namespace data
