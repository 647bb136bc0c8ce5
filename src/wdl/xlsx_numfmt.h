#pragma once
// Number formats of workbook cells: a stored number shown the way a
// spreadsheet shows it under the cell's format code. Built-in format ids,
// fixed and thousands-separated decimals, percentages, scientific notation,
// simple fractions, dates and times in the 1900 and 1904 date systems,
// quoted and backslash-escaped literal text. Colours and locale tags are
// skipped; conditions, other calendars and digit scripts are not read.
#include <optional>
#include <string>
#include <string_view>

namespace wdl {

// The format code of a built-in number format id; empty for ids without a
// fixed code (the locale's currency and East Asian formats).
std::string_view XlsxBuiltinFormat(int id);

// True for the codes that show a number as stored: "General" (any case)
// and "@".
bool XlsxShowsStored(std::string_view code);

// The number shown under the format code; none when the code cannot be
// read, or cannot show this number (a date before the date system's start
// or after the year 9999).
std::optional<std::string> FormatXlsxNumber(double value, std::string_view code, bool date1904);

// A number as stored: the shortest decimal form that reads back, or its
// 15-digit rounding where more digits are stored.
std::string XlsxGeneralText(double value);

}  // namespace wdl
