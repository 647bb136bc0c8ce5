#pragma once
// The reading of a number format code into its pieces, and the number and
// date formatters of xlsx_numfmt that show them.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wdl/xlsx_numfmt.h"

namespace wdl::numfmt {

// Whether the text holds more than `most` characters (an invalid byte
// counts as one); reads no further than that.
bool LongerThan(std::string_view s, size_t most);

// The sections of a code (split at ";"); none when the code cannot be read.
std::optional<std::vector<Section>> Parse(std::string_view code);

bool IsDateSection(const Section& s);

// A number section shown for the value (not negative); none when it cannot
// be read or scales the value past the powers of ten a double holds.
std::optional<std::string> FormatNumberSection(const Section& s, double value);

// A date or time section shown for the serial value; none when it cannot be
// read or the value lies outside the date system.
std::optional<std::string> FormatDateSection(const Section& s, double value, bool date1904);

}  // namespace wdl::numfmt
