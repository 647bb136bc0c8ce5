// Number sections of a format code: fixed decimals, thousands separators,
// percentages, scaling by thousands, scientific notation and fractions.
// Digits are rounded on the number's 15-digit decimal form, as spreadsheets
// do (2.675 under 0.00 is 2.68, though the double lies below it).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "wdl/xlsx_numfmt.h"
#include "wdl/xlsx_numfmt_internal.h"

namespace wdl::numfmt {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

// Percent signs and scaling commas may move the decimal point no further
// than the powers of ten a double holds.
constexpr long kMaxShift = std::numeric_limits<double>::max_exponent10;

// 0.digits × 10^exp; no digits for zero.
struct Decimal {
  std::string digits;
  long exp = 0;
};

Decimal ToDecimal(double v) {
  Decimal d;
  if (v == 0) return d;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±x
  d.digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
  d.exp = std::strtol(std::strchr(buf, 'e') + 1, nullptr, 10) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// The digits of round(d × 10^places), half away from zero; "" for zero.
std::string Scaled(const Decimal& d, long places) {
  const long kept = d.exp + places;
  if (d.digits.empty() || kept < 0) return "";
  std::string n;
  if (kept >= static_cast<long>(d.digits.size())) {
    n = d.digits + std::string(static_cast<size_t>(kept) - d.digits.size(), '0');
  } else {
    n = d.digits.substr(0, static_cast<size_t>(kept));
    if (d.digits[static_cast<size_t>(kept)] >= '5') {
      size_t i = n.size();
      while (i > 0 && n[i - 1] == '9') n[--i] = '0';
      if (i == 0) n.insert(n.begin(), '1');
      else ++n[i - 1];
    }
  }
  n.erase(0, std::min(n.find_first_not_of('0'), n.size()));
  return n;
}

// The integer and fraction digits of d rounded to `places` decimals.
std::pair<std::string, std::string> Split(const Decimal& d, long places) {
  std::string n = Scaled(d, places);
  const size_t p = static_cast<size_t>(places);
  if (n.size() < p) n.insert(0, p - n.size(), '0');
  std::string whole = n.substr(0, n.size() - p);
  return {whole, n.substr(n.size() - p)};
}

struct Layout {
  std::set<size_t> hidden;  // commas that group or scale, not shown
  bool thousands = false;
  long shift = 0;  // decimal exponent added by percent signs and scaling commas
};

std::string Shown(const Token& t, double value) {
  switch (t.kind) {
    case Kind::kLiteral: return t.text;
    case Kind::kGeneral: return XlsxGeneralText(value);
    case Kind::kPoint: return ".";
    case Kind::kComma: return ",";
    case Kind::kPercent: return "%";
    case Kind::kSlash: return "/";
    default: return std::string(1, t.ch);
  }
}

bool IsDigit(const Section& s, size_t i) { return i < s.size() && s[i].kind == Kind::kDigit; }

// The commas and percent signs of the tokens [begin, end), whose integer
// part ends at `point`.
Layout LayOut(const Section& s, size_t begin, size_t end, size_t point) {
  Layout l;
  size_t last = kNone, first_int = kNone, last_int = kNone;
  for (size_t i = begin; i < end; ++i) {
    if (s[i].kind == Kind::kPercent) l.shift += 2;
    if (!IsDigit(s, i)) continue;
    last = i;
    if (i < point) {
      if (first_int == kNone) first_int = i;
      last_int = i;
    }
  }
  // Commas right after the last digit divide by a thousand each.
  for (size_t i = last + 1; last != kNone && i < end && s[i].kind == Kind::kComma; ++i) {
    l.hidden.insert(i);
    l.shift -= 3;
  }
  for (size_t i = first_int; first_int != kNone && i < last_int; ++i) {
    if (s[i].kind == Kind::kComma) {
      l.hidden.insert(i);
      l.thousands = true;
    }
  }
  return l;
}

// The tokens [begin, end) with the integer digits filled in from the right;
// digits beyond the placeholders go before the first one.
std::string Integer(const Section& s, size_t begin, size_t end, std::string digits, const Layout& l, double value) {
  size_t first = kNone;
  for (size_t i = begin; i < end && first == kNone; ++i) first = IsDigit(s, i) ? i : kNone;
  std::vector<std::string> pieces;  // right to left
  size_t left = digits.size();
  int placed = 0;
  auto put = [&](char d) {
    if (l.thousands && placed > 0 && placed % 3 == 0) pieces.emplace_back(",");
    pieces.emplace_back(1, d);
    ++placed;
  };
  if (first == kNone) {
    while (left > 0) put(digits[--left]);
  }
  for (size_t i = end; i-- > begin;) {
    if (IsDigit(s, i)) {
      if (left > 0) put(digits[--left]);
      else if (s[i].ch == '0') put('0');
      else if (s[i].ch == '?') pieces.emplace_back(" ");
      if (i == first) {
        while (left > 0) put(digits[--left]);
      }
    } else if (l.hidden.count(i) == 0) {
      pieces.push_back(Shown(s[i], value));
    }
  }
  std::string out;
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) out += *it;
  return out;
}

// The tokens [begin, end) with the fraction digits filled in from the left:
// zeros past the last significant digit show only under "0" ("?" leaves a
// blank).
std::string Fraction(const Section& s, size_t begin, size_t end, const std::string& digits, const Layout& l,
                     double value) {
  const size_t significant = digits.find_last_not_of('0');
  std::string out;
  size_t j = 0;
  for (size_t i = begin; i < end; ++i) {
    if (IsDigit(s, i)) {
      if (significant != std::string::npos && j <= significant) out += digits[j];
      else if (s[i].ch == '0') out += '0';
      else if (s[i].ch == '?') out += ' ';
      ++j;
    } else if (l.hidden.count(i) == 0) {
      out += Shown(s[i], value);
    }
  }
  return out;
}

size_t CountDigits(const Section& s, size_t begin, size_t end) {
  size_t n = 0;
  for (size_t i = begin; i < end; ++i) n += IsDigit(s, i) ? 1 : 0;
  return n;
}

size_t Find(const Section& s, Kind kind, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i) {
    if (s[i].kind == kind) return i;
  }
  return kNone;
}

std::optional<std::string> Fixed(const Section& s, double value) {
  size_t point = Find(s, Kind::kPoint);
  const size_t int_end = point == kNone ? s.size() : point;
  Layout l = LayOut(s, 0, s.size(), int_end);
  if (std::labs(l.shift) > kMaxShift) return std::nullopt;
  const size_t places = point == kNone ? 0 : CountDigits(s, point + 1, s.size());
  Decimal d = ToDecimal(value);
  d.exp += l.shift;
  auto [whole, fraction] = Split(d, static_cast<long>(places));
  if (point == kNone && CountDigits(s, 0, s.size()) == 0) whole.clear();  // no digit shown at all
  std::string out = Integer(s, 0, int_end, whole, l, value);
  if (point != kNone) out += "." + Fraction(s, point + 1, s.size(), fraction, l, value);
  return out;
}

std::optional<std::string> Scientific(const Section& s, size_t at, double value) {
  size_t point = Find(s, Kind::kPoint);
  if (point > at) point = kNone;
  const size_t int_end = point == kNone ? at : point;
  Layout l = LayOut(s, 0, at, int_end);
  if (std::labs(l.shift) > kMaxShift) return std::nullopt;
  const long ints = std::max<long>(1, static_cast<long>(CountDigits(s, 0, int_end)));
  const long places = point == kNone ? 0 : static_cast<long>(CountDigits(s, point + 1, at));
  bool engineering = false;
  for (size_t i = 0; i < int_end; ++i) engineering = engineering || (IsDigit(s, i) && s[i].ch == '#');
  engineering = engineering && ints > 1;
  Decimal d = ToDecimal(value);
  d.exp += l.shift;
  long e = 0;
  if (!d.digits.empty()) {
    const long e10 = d.exp - 1;
    e = engineering ? (e10 >= 0 ? e10 / ints : -((-e10 + ints - 1) / ints)) * ints : e10 - (ints - 1);
  }
  Decimal m = d;
  m.exp -= e;
  auto parts = Split(m, places);
  if (static_cast<long>(parts.first.size()) > ints) {  // rounding carried a digit over
    e += engineering ? ints : 1;
    m.exp = d.exp - e;
    parts = Split(m, places);
  }
  std::string out = Integer(s, 0, int_end, parts.first, l, value);
  if (point != kNone) out += "." + Fraction(s, point + 1, at, parts.second, l, value);
  size_t min_digits = 0;
  size_t after = at + 1;
  for (; IsDigit(s, after); ++after) min_digits += s[after].ch == '0' ? 1 : 0;
  std::string exponent = std::to_string(std::labs(e));
  if (exponent.size() < min_digits) exponent.insert(0, min_digits - exponent.size(), '0');
  out += s[at].text + (e < 0 ? "-" : s[at].ch == '+' ? "+" : "") + exponent;
  for (; after < s.size(); ++after) out += Shown(s[after], value);
  return out;
}

// Whether token i is a digit of a fixed denominator: 1-9, or a 0 after one
// ("10", "100": the 0 is no placeholder there).
bool IsFixedDigit(const Section& s, size_t i, bool after_first) {
  return i < s.size() && (s[i].kind == Kind::kFixed || (after_first && IsDigit(s, i) && s[i].ch == '0'));
}

// A value of the fraction formats as units / 10^places, exactly its 15-digit
// decimal form. Fractions need products past 64 bits (a 15-digit numerator
// by a 15-digit denominator).
using Wide = unsigned __int128;
struct Exact {
  Wide units = 0;
  Wide scale = 1;  // 10^places
};

// Below 10^15, so that units stay below 10^15. Past 30 places nothing rounds
// to a numerator (part × denominator stays below 0.1), so that is zero.
Exact ToExact(double value) {
  const Decimal d = ToDecimal(value);
  Exact x;
  const long places = static_cast<long>(d.digits.size()) - d.exp;
  if (d.digits.empty() || places > 30) return x;
  for (char c : d.digits) x.units = x.units * 10 + static_cast<unsigned>(c - '0');
  for (long i = 0; i < places; ++i) x.scale *= 10;
  for (long i = places; i < 0; ++i) x.units *= 10;
  return x;
}

// round(part × den / scale), half away from zero.
Wide RoundedTimes(Wide part, Wide den, Wide scale) {
  const Wide t = part * den;
  const Wide rem = t % scale;
  return t / scale + (rem >= scale - rem ? 1 : 0);
}

std::string WideText(Wide n) {
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return s;
}

// "# ?/?" and the like: the closest fraction with a denominator of as many
// digits as given, or the fixed denominator written; both worked out on the
// decimal form, as the other number formats round. Shown without the blanks
// that align fractions in a column.
std::optional<std::string> Fractional(const Section& s, size_t slash, double value) {
  if (value >= 1e15) return std::nullopt;
  size_t num_begin = slash;
  while (num_begin > 0 && IsDigit(s, num_begin - 1)) --num_begin;
  size_t den_end = slash + 1;
  long long fixed = 0;
  long den_digits = 0;
  if (IsDigit(s, den_end)) {
    for (; IsDigit(s, den_end); ++den_end) ++den_digits;
  } else {
    // No more digits than a double holds exactly.
    for (int n = 0; IsFixedDigit(s, den_end, n > 0); ++den_end) {
      if (++n > 15) return std::nullopt;
      fixed = fixed * 10 + (s[den_end].ch - '0');
    }
  }
  if (den_digits > 3 || (den_digits == 0 && fixed == 0)) return std::nullopt;
  size_t int_end = kNone;  // just after the whole number's last placeholder
  for (size_t i = num_begin; i-- > 0 && int_end == kNone;) int_end = IsDigit(s, i) ? i + 1 : kNone;
  const Exact x = ToExact(value);
  Wide whole = int_end == kNone ? 0 : x.units / x.scale;
  const Wide part = x.units - whole * x.scale;
  Wide num = 0, den = 1;
  if (fixed > 0) {
    den = static_cast<Wide>(fixed);
    num = RoundedTimes(part, den, x.scale);
  } else {
    // The error of p/q is |part × q − p × scale| / (q × scale); the first
    // denominator keeps a tie.
    const long most = den_digits == 1 ? 9 : den_digits == 2 ? 99 : 999;
    Wide best = 0;
    for (long q = 1; q <= most; ++q) {
      const Wide p = RoundedTimes(part, static_cast<Wide>(q), x.scale);
      const Wide a = part * static_cast<Wide>(q), b = p * x.scale;
      const Wide err = a > b ? a - b : b - a;
      if (q == 1 || err * den < best * static_cast<Wide>(q)) best = err, num = p, den = static_cast<Wide>(q);
    }
  }
  if (int_end != kNone && num == den) whole += 1, num = 0;
  Layout none;
  const std::string whole_digits = whole == 0 ? "" : WideText(whole);
  size_t int_begin = kNone;
  for (size_t i = 0; i < int_end && int_begin == kNone && int_end != kNone; ++i) int_begin = IsDigit(s, i) ? i : kNone;
  std::string out;
  if (int_end == kNone) {
    out = Integer(s, 0, num_begin, "", none, value);
  } else if (num == 0) {
    out = Integer(s, 0, int_end, whole_digits.empty() ? "0" : whole_digits, none, value);
  } else if (whole == 0 && s[int_end - 1].ch != '0') {
    out = Integer(s, 0, int_begin, "", none, value);  // no whole number shown
  } else {
    out = Integer(s, 0, num_begin, whole_digits, none, value);
  }
  if (int_end == kNone || num != 0) out += WideText(num) + "/" + WideText(den);
  for (size_t i = den_end; i < s.size(); ++i) out += Shown(s[i], value);
  return out;
}

}  // namespace

std::optional<std::string> FormatNumberSection(const Section& s, double value) {
  const size_t exponent = Find(s, Kind::kExponent);
  if (exponent != kNone) return Scientific(s, exponent, value);
  for (size_t slash = Find(s, Kind::kSlash); slash != kNone; slash = Find(s, Kind::kSlash, slash + 1)) {
    if (IsDigit(s, slash - 1) && (IsDigit(s, slash + 1) || (slash + 1 < s.size() && s[slash + 1].kind == Kind::kFixed))) {
      return Fractional(s, slash, value);
    }
  }
  return Fixed(s, value);
}

}  // namespace wdl::numfmt
