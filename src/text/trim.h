#pragma once
// Trimming with a named set of blank characters: each kind of text keeps
// the blanks its own reader has always taken off.
#include <cstddef>
#include <string_view>

namespace text {

// The sets of characters a trim removes.
enum class Blanks {
  Space,             // " " alone
  SpaceTab,          // " " and tab
  SpaceTabLineEnds,  // " ", tab, carriage return and line feed
  ASCII,             // " ", tab, line feed, vertical tab, form feed, carriage return
  // The ASCII set and the Unicode space characters (U+0085, U+00A0, U+1680,
  // U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), so a full-width
  // blank typed with a Chinese name goes too. A byte-order mark is not one.
  Unicode,
};

// Length in bytes of the character of `set` that starts `s`, or 0.
size_t BlankAtFront(std::string_view s, Blanks set);

std::string_view TrimStart(std::string_view s, Blanks set);
std::string_view TrimEnd(std::string_view s, Blanks set);
std::string_view Trim(std::string_view s, Blanks set);

// The text without Unicode white space at both ends.
inline std::string_view TrimSpace(std::string_view s) { return Trim(s, Blanks::Unicode); }

}  // namespace text
