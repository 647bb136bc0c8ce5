#pragma once
// Display widths in terminal cells (East Asian Width, UAX #11), the cutting
// rule of table cells and the cleaning of text that becomes a table cell.
//
// Ambiguous-width characters (class "A": circled digits, Greek and Cyrillic
// in East Asian fonts, U+FFFD, ...) count two cells or one depending on a
// rule. Tables use a process-wide switch that the program turns on at
// start-up; TruncateMiddle follows the user's locale instead.
#include <string>
#include <string_view>

#include "text/sanitize.h"

namespace output {

// The table renderer's ambiguous-width rule. Off until the program's entry
// turns it on (the program then draws every table with ambiguous characters
// two cells wide).
void SetTableAmbiguousWide(bool wide);
bool TableAmbiguousWide();

// Whether a locale asks for East Asian widths: the first set and non-empty
// of LC_ALL, LC_CTYPE and LANG begins with "ja", "ko" or "zh".
bool LocaleIsEastAsian(const char* lc_all, const char* lc_ctype, const char* lang);
// The same for this process's environment, read once and remembered.
bool LocaleAmbiguousWide();

// Width of one code point: 0 for control characters, combining marks and
// zero-width characters; 2 for wide and fullwidth ones and, when
// `ambiguous_wide`, for ambiguous ones; 1 for box drawing and block
// elements (U+2500 to U+259F) and everything else.
int RuneWidth(char32_t cp, bool ambiguous_wide);

// Width of a text, by grapheme clusters (each counting the width of its
// first character of non-zero width). Terminal escape sequences count 0.
int StringWidth(std::string_view s, bool ambiguous_wide);
// With the table rule.
inline int StringWidth(std::string_view s) { return StringWidth(s, TableAmbiguousWide()); }

namespace detail {
// StringWidth's one loop; `shortcuts` off measures every character through
// utf8proc (the general path the shortcuts must agree with).
int MeasureWidth(std::string_view s, bool ambiguous_wide, bool shortcuts);
}  // namespace detail

// The cutting rule: keeps characters from the start while the sum of their
// widths stays within `width`; drops the first one that would pass it and
// all characters after it (escape sequences after it are still kept).
// Nothing marks the cut; a width of 0 or less gives "".
std::string CutToWidth(std::string_view s, int width, bool ambiguous_wide);
inline std::string CutToWidth(std::string_view s, int width) {
  return CutToWidth(s, width, TableAmbiguousWide());
}

// A table cell made safe to show (text::SanitizeText keeping its layout).
inline std::string SanitizeCellText(std::string_view s) { return text::SanitizeText(s, text::Keep::Layout); }

}  // namespace output
