#pragma once
// Number formats of workbook cells: a stored number shown the way a
// spreadsheet shows it under the cell's format code. Built-in format ids,
// fixed and thousands-separated decimals, percentages, scientific notation,
// simple fractions, dates and times in the 1900 and 1904 date systems,
// quoted and backslash-escaped literal text. Colours and locale tags are
// skipped; conditions, other calendars and digit scripts are not read.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wdl {
namespace numfmt {

enum class Kind {
  kLiteral,   // text shown as written
  kDigit,     // 0, # or ?
  kFixed,     // a digit 1-9 (a fraction's fixed denominator, else shown)
  kPoint,     // .
  kComma,     // ,
  kPercent,   // %
  kExponent,  // E+ or E- (ch holds the sign)
  kSlash,     // /
  kGeneral,   // General
  kText,      // @
  kDate,      // a run of y, m, d, h or s (ch the letter, count the run)
  kElapsed,   // [h], [mm], [ss] (ch the letter, count the run)
  kAmPm,      // AM/PM or A/P (text as written)
};

// One piece of a format code.
struct Token {
  Kind kind;
  char ch = 0;
  int count = 0;
  std::string text{};
};

using Section = std::vector<Token>;

}  // namespace numfmt

// The longest format code a spreadsheet keeps, and the longest text a cell
// holds (both in characters).
inline constexpr size_t kXlsxMaxFormatCode = 255;
inline constexpr size_t kXlsxMaxCellText = 32767;

// A format code read once, to show any number of cells. A code longer than
// kXlsxMaxFormatCode is refused unread, as one that cannot be read.
class XlsxNumberFormat {
 public:
  explicit XlsxNumberFormat(std::string_view code);

  // True for the codes that show a number as stored (see XlsxShowsStored)
  // and for an empty code.
  bool ShowsStored() const { return stored_; }

  // The number shown; none when the code cannot be read or cannot show this
  // number: a date before the date system's start or after the year 9999, a
  // scale past the powers of ten a double holds, a text longer than a cell
  // holds.
  std::optional<std::string> Show(double value, bool date1904) const;

  // The memory it holds beyond its own size.
  size_t HeldBytes() const;

 private:
  bool stored_ = false;
  bool readable_ = false;
  std::vector<numfmt::Section> sections_;  // those that show numbers
};

// The format code of a built-in number format id; empty for ids without a
// fixed code (the locale's currency and East Asian formats).
std::string_view XlsxBuiltinFormat(int id);

// The built-in format of this id, read once for the process; null for ids
// without a fixed code.
const XlsxNumberFormat* XlsxBuiltinNumberFormat(int id);

// True for the codes that show a number as stored: "General" (any case)
// and "@".
bool XlsxShowsStored(std::string_view code);

// The number shown under the format code, read for this one number (see
// XlsxNumberFormat::Show).
std::optional<std::string> FormatXlsxNumber(double value, std::string_view code, bool date1904);

// The number a cell stores; none for a text that is no finite number
// ("NaN", "INF" and "Infinity" included).
std::optional<double> XlsxStoredNumber(std::string_view stored);

// A number as stored: the shortest decimal form that reads back, or its
// 15-digit rounding where more digits are stored.
std::string XlsxGeneralText(double value);

}  // namespace wdl
