#pragma once
// Timestamps as this tool writes and reads them: RFC 3339 with whole
// seconds in local time or UTC, the local "YYYY-MM-DD HH:MM:SS" form, and the
// date-time pieces the parsers share.
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace timefmt {

// "2006-01-02T15:04:05+08:00" for the instant in the local zone; "Z" in
// place of a zero offset.
std::string FormatLocal(std::time_t t);

// "2006-01-02T15:04:05Z"; "" when the instant has no calendar date.
std::string FormatUTC(std::time_t t);

// "2006-01-02 15:04:05" in the local zone; "" when the instant has no
// calendar date.
std::string FormatLocalPlain(std::time_t t);

// Reads exactly `n` decimal digits at `pos` (nothing else).
bool Digits(std::string_view s, size_t pos, size_t n, int& out);

// Days of the month (1-12) in that year, leap years counted.
int DaysInMonth(int year, int month);

// Reads "YYYY-MM-DD?HH:MM:SS" at `pos`, with `sep` between date and time, and
// moves `pos` past it. Only real calendar dates and times of day pass.
bool ReadDateTime(std::string_view s, size_t& pos, char sep, std::tm& tm);

using Micros = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// A complete RFC 3339 timestamp ("2026-01-02T03:04:05Z", "...+05:30", with an
// optional fraction of a second kept to the microsecond); none for any other text.
std::optional<Micros> ParseRFC3339(std::string_view s);

// A complete RFC 3339 timestamp written as FormatLocal writes the same
// instant (the fraction of a second dropped); nullopt for any other text.
std::optional<std::string> RFC3339ToLocal(std::string_view text);

// The display form of the catalogue's points in time, "2024-3-5 15:08:09" in
// the local zone (date without zero padding, time with it; fraction dropped).
// Read are: a whole number above 10^12 as epoch milliseconds; otherwise,
// after every "Z" became "+00:00", and as UTC, the first of
//   YYYY-MM-DDTh:MM:SS(.|,)ffffff      exactly six fraction digits
//   the same followed by "+00:00"
//   YYYY-MM-DDTh:MM:SS[(.|,)f...]
//   YYYY-MM-DD<spaces>h:MM:SS[(.|,)f...]
//   YYYY-MM-DD
// (h: one or two digits). Any other text comes back exactly as given.
std::string FormatWdlDateTime(std::string_view s);

}  // namespace timefmt
