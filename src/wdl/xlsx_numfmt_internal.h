#pragma once
// The pieces of a number format code, shared by the number and the date
// formatters of xlsx_numfmt.
#include <optional>
#include <string>
#include <vector>

namespace wdl::numfmt {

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

struct Token {
  Kind kind;
  char ch = 0;
  int count = 0;
  std::string text{};
};

using Section = std::vector<Token>;

// The sections of a code (split at ";"); none when the code cannot be read.
std::optional<std::vector<Section>> Parse(std::string_view code);

bool IsDateSection(const Section& s);

// A number section shown for the value (not negative); none when it cannot
// be read.
std::optional<std::string> FormatNumberSection(const Section& s, double value);

// A date or time section shown for the serial value; none when it cannot be
// read or the value lies outside the date system.
std::optional<std::string> FormatDateSection(const Section& s, double value, bool date1904);

}  // namespace wdl::numfmt
