/*
 * Reads a workbook's number format code into sections of tokens, then picks the section that shows
 * a given number. The XlsxNumberFormat constructor runs the code through Parse, which cuts it at
 * semicolons and has ParseSection turn each piece into tokens; one unreadable piece refuses the
 * whole code. Show chooses a section by the value's sign, passes it to the date or the number
 * formatter, and falls back to the plain stored form when no section applies. Showing a number
 * changes nothing in the format, so one reading serves many cells.
 */
#include "wdl/xlsx_numfmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "text/text_util.h"
#include "text/utf8.h"
#include "wdl/xlsx_numfmt_internal.h"

namespace wdl {
namespace numfmt {
namespace {

// The length of the UTF-8 sequence led by this byte (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The word must be given in lower case, and `at` must not lie past the end of s, or the unsigned
// subtraction wraps round.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view word) {
  return s.size() - at >= word.size() && text::LowerASCII(std::string(s.substr(at, word.size()))) == word;
}

bool IsColour(const std::string& lower) {
  static constexpr std::array<std::string_view, 8> kNames = {"black", "blue",  "cyan",  "green",
                                                             "magenta", "red", "white", "yellow"};
  for (std::string_view n : kNames) {
    if (lower == n) return true;
  }
  // At least one digit must follow: "color12" is a colour, a bare "color" is not.
  return lower.size() > 5 && lower.rfind("color", 0) == 0 &&
         lower.find_first_not_of("0123456789", 5) == std::string::npos;
}

// A bracketed piece: a colour (nothing), a currency or locale tag (its
// symbol), an elapsed time unit; anything else (conditions, calendars)
// cannot be read.
bool Bracket(const std::string& inner, Section& out) {
  if (!inner.empty() && inner[0] == '$') {
    // The symbol lies between "$" and the first "-", or runs to the end without one. "$€-407"
    // gives "€"; in "$-409" the dash is at index 1, so the length is 0 and no token is added.
    std::string symbol = inner.substr(1, inner.find('-') == std::string::npos ? std::string::npos : inner.find('-') - 1);
    if (!symbol.empty()) out.push_back({Kind::kLiteral, 0, 0, symbol});
    return true;
  }
  const std::string lower = text::LowerASCII(inner);
  if (IsColour(lower)) return true;
  // One letter repeated throughout: "hh" becomes an elapsed token of count 2, while "hm" is
  // refused.
  if (!lower.empty() && (lower[0] == 'h' || lower[0] == 'm' || lower[0] == 's') &&
      lower.find_first_not_of(lower[0]) == std::string::npos) {
    out.push_back({Kind::kElapsed, lower[0], static_cast<int>(lower.size()), ""});
    return true;
  }
  return false;
}

// One section's tokens; none when a piece cannot be read.
std::optional<Section> ParseSection(std::string_view s) {
  Section out;
  auto literal = [&](std::string text) { out.push_back({Kind::kLiteral, 0, 0, std::move(text)}); };
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (c == '"') {
      size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) return std::nullopt;
      literal(std::string(s.substr(i + 1, end - i - 1)));
      i = end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      if (i + 1 >= s.size()) return std::nullopt;
      // The escaped character may take several bytes and is consumed whole, so its trailing bytes
      // are not read as further pieces.
      size_t n = SequenceLength(static_cast<unsigned char>(s[i + 1]));
      // "_x" leaves the width of x blank; "*x" fills the column with x.
      if (c == '\\') literal(std::string(s.substr(i + 1, n)));
      if (c == '_') literal(" ");
      i += 1 + n;
    } else if (c == '[') {
      size_t end = s.find(']', i);
      if (end == std::string_view::npos || !Bracket(std::string(s.substr(i + 1, end - i - 1)), out)) return std::nullopt;
      i = end + 1;
    } else if (StartsWithNoCase(s, i, "general")) {
      out.push_back({Kind::kGeneral});
      i += 7;
    } else if (StartsWithNoCase(s, i, "am/pm") || StartsWithNoCase(s, i, "a/p")) {
      size_t n = s[i + 1] == '/' ? 3 : 5;
      out.push_back({Kind::kAmPm, 0, 0, std::string(s.substr(i, n))});
      i += n;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      // Setting bit 0x20 folds case, so "Mm" is one run of 2. Whether an "m" run means months or
      // minutes depends on its neighbours and is left to FormatDateSection.
      size_t j = i;
      while (j < s.size() && (s[j] | 0x20) == lower) ++j;
      out.push_back({Kind::kDate, lower, static_cast<int>(j - i), ""});
      i = j;
    } else if (lower == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      out.push_back({Kind::kExponent, s[i + 1], 0, std::string(1, c)});
      i += 2;
    } else if (c == '0' || c == '#' || c == '?') {
      out.push_back({Kind::kDigit, c});
      ++i;
    } else if (c >= '1' && c <= '9') {
      out.push_back({Kind::kFixed, c});
      ++i;
    } else if (c == '.' || c == ',' || c == '%' || c == '/' || c == '@') {
      // The marks here match the characters tested in the branch above; one added only there would
      // be dropped without a token.
      static constexpr std::pair<char, Kind> kMarks[] = {{'.', Kind::kPoint},   {',', Kind::kComma},
                                                         {'%', Kind::kPercent}, {'/', Kind::kSlash},
                                                         {'@', Kind::kText}};
      for (auto [mark, kind] : kMarks) {
        if (c == mark) out.push_back({kind, c});
      }
      ++i;
    } else if ((lower >= 'a' && lower <= 'z') || static_cast<unsigned char>(c) < 0x20) {
      return std::nullopt;  // other letters stand for calendars and scripts not read here
    } else {
      // Spaces, brackets, dashes, currency signs and characters beyond ASCII show as themselves,
      // one literal token each.
      size_t n = SequenceLength(static_cast<unsigned char>(c));
      literal(std::string(s.substr(i, n)));
      i += n;
    }
  }
  return out;
}

}  // namespace

bool LongerThan(std::string_view s, size_t most) {
  size_t n = 0;
  for (size_t i = 0, len = 0; i < s.size(); i += len) {
    text::DecodeRune(s, i, &len);
    if (++n > most) return true;
  }
  return false;
}

// A semicolon inside quotes or after a backslash does not split: 0;"a;b" has two sections. An
// empty piece still counts as a section, so "0;;" has three and shows negatives and zero as empty
// text.
std::optional<std::vector<Section>> Parse(std::string_view code) {
  std::vector<Section> sections;
  size_t start = 0;
  bool quoted = false;
  auto add = [&](std::string_view piece) {
    auto section = ParseSection(piece);
    if (section) sections.push_back(std::move(*section));
    return section.has_value();
  };
  for (size_t i = 0; i < code.size(); ++i) {
    if (code[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && code[i] == '\\') {
      // Skipping the escaped character also keeps an escaped quote from opening a quoted stretch.
      ++i;
    } else if (!quoted && code[i] == ';') {
      if (!add(code.substr(start, i - start))) return std::nullopt;
      start = i + 1;
    }
  }
  if (!add(code.substr(std::min(start, code.size())))) return std::nullopt;
  return sections;
}

// A single date, elapsed or AM/PM token sends the whole section to the date formatter.
bool IsDateSection(const Section& s) {
  for (const Token& t : s) {
    if (t.kind == Kind::kDate || t.kind == Kind::kElapsed || t.kind == Kind::kAmPm) return true;
  }
  return false;
}

}  // namespace numfmt

std::string_view XlsxBuiltinFormat(int id) {
  static constexpr std::pair<int, std::string_view> kBuiltin[] = {
      {0, "General"},        {1, "0"},
      {2, "0.00"},           {3, "#,##0"},
      {4, "#,##0.00"},       {9, "0%"},
      {10, "0.00%"},         {11, "0.00E+00"},
      {12, "# ?/?"},         {13, "# ?\?/?\?"},
      {14, "mm-dd-yy"},      {15, "d-mmm-yy"},
      {16, "d-mmm"},         {17, "mmm-yy"},
      {18, "h:mm AM/PM"},    {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},          {21, "h:mm:ss"},
      {22, "m/d/yy h:mm"},   {37, "#,##0 ;(#,##0)"},
      {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"},
      {45, "mm:ss"},         {46, "[h]:mm:ss"},
      {47, "mmss.0"},        {48, "##0.0E+0"},
      {49, "@"},
  };
  for (auto [n, code] : kBuiltin) {
    if (n == id) return code;
  }
  return {};
}

const XlsxNumberFormat* XlsxBuiltinNumberFormat(int id) {
  // Filled once on first use and not changed afterwards, so the returned pointers stay valid. The
  // loop bound must cover the highest id in the built-in table.
  static const std::map<int, XlsxNumberFormat> kRead = [] {
    std::map<int, XlsxNumberFormat> read;
    for (int n = 0; n <= 49; ++n) {
      if (!XlsxBuiltinFormat(n).empty()) read.emplace(n, XlsxNumberFormat(XlsxBuiltinFormat(n)));
    }
    return read;
  }();
  auto it = kRead.find(id);
  return it == kRead.end() ? nullptr : &it->second;
}

bool XlsxShowsStored(std::string_view code) {
  return code == "@" || (code.size() == 7 && text::LowerASCII(code) == "general");
}

XlsxNumberFormat::XlsxNumberFormat(std::string_view code) {
  // Stored codes return with readable_ still false, which is why Show accepts either flag. With
  // neither set the code was refused and Show gives nothing.
  stored_ = code.empty() || XlsxShowsStored(code);
  if (stored_ || numfmt::LongerThan(code, kXlsxMaxFormatCode)) return;
  auto parsed = numfmt::Parse(code);
  if (!parsed) return;
  readable_ = true;
  // Sections holding "@" show texts, not numbers.
  for (auto& s : *parsed) {
    bool text = false;
    for (const numfmt::Token& t : s) text = text || t.kind == numfmt::Kind::kText;
    // Dropping text sections keeps them out of the choice by sign: "0;-0;0;@" leaves three
    // sections.
    if (!text) sections_.push_back(std::move(s));
  }
}

size_t XlsxNumberFormat::HeldBytes() const {
  size_t n = sections_.capacity() * sizeof(numfmt::Section);
  for (const numfmt::Section& s : sections_) {
    n += s.capacity() * sizeof(numfmt::Token);
    // A short text kept inside its string object adds its capacity too, so the total is an
    // estimate.
    for (const numfmt::Token& t : s) n += t.text.capacity();
  }
  return n;
}

std::optional<std::string> XlsxNumberFormat::Show(double value, bool date1904) const {
  if (!std::isfinite(value) || !(stored_ || readable_)) return std::nullopt;
  if (stored_ || sections_.empty()) return XlsxGeneralText(value);
  // One section serves every number (negatives get a minus sign); with two
  // the second serves negatives, with three the third serves zero. A
  // negative's own section shows it without a sign.
  const numfmt::Section* section = &sections_[0];
  std::string sign;
  // Under "0;(0)" -5 shows as "(5)"; under "0" alone it shows as "-5".
  if (value < 0 && sections_.size() >= 2) {
    section = &sections_[1];
  } else if (value < 0) {
    sign = "-";
  } else if (value == 0 && sections_.size() >= 3) {
    section = &sections_[2];
  }
  std::optional<std::string> shown;
  if (numfmt::IsDateSection(*section)) {
    // Dates have no negative serials, even where the code gives negatives a section of their own.
    if (value < 0) return std::nullopt;
    shown = numfmt::FormatDateSection(*section, value, date1904);
  } else {
    // The number formatter takes no negative value, so the sign goes before the finished text,
    // literals included: -5 under "$0" is "-$5".
    shown = numfmt::FormatNumberSection(*section, std::fabs(value));
    if (shown) shown->insert(0, sign);
  }
  if (shown && numfmt::LongerThan(*shown, kXlsxMaxCellText)) return std::nullopt;
  return shown;
}

std::optional<std::string> FormatXlsxNumber(double value, std::string_view code, bool date1904) {
  return XlsxNumberFormat(code).Show(value, date1904);
}

// The whole text must be consumed, so "12abc", a leading space or a leading "+" gives none, as
// does "1e999", which overflows. The finite test is needed because from_chars accepts "inf" and
// "nan".
std::optional<double> XlsxStoredNumber(std::string_view stored) {
  double d = 0;
  auto [p, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), d);
  if (stored.empty() || ec != std::errc() || p != stored.data() + stored.size() || !std::isfinite(d)) {
    return std::nullopt;
  }
  return d;
}

std::string XlsxGeneralText(double d) {
  char buf[64];
  // Significant digits of the shortest form that reads back.
  auto sci = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view mantissa(buf, static_cast<size_t>(sci.ptr - buf));
  // The exponent is cut off so that its digits are not counted as significant ones.
  mantissa = mantissa.substr(0, mantissa.find('e'));
  size_t digits = 0;
  for (char ch : mantissa) digits += ch >= '0' && ch <= '9' ? 1 : 0;
  // 0.1 + 0.2 is stored as 0.30000000000000004, which has 17 digits, and so shows as "0.3".
  if (digits > 15) {
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return buf;
  }
  auto fixed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  // 1e20 fits and is written out in full; 1e300 needs 301 digits and shows as "1E+300".
  if (fixed.ec != std::errc()) {  // too many digits for the buffer
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return buf;
  }
  std::string out(buf, fixed.ptr);
  // Negative zero is written as "-0" by to_chars and shows as plain zero.
  return out == "-0" ? "0" : out;
}

}  // namespace wdl
