#pragma once
// Text from outside made safe to show in a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Whether every byte is printable ASCII (0x20 to 0x7E).
bool PrintableASCII(std::string_view s);

// Which layout characters a cleaned text keeps.
enum class Keep {
  Layout,  // tab, line feed and carriage return: a table cell, whose layout consumes them
  Lines,   // tab and line feed: a message, error or hint, or a view of one or more lines
  Line,    // tab only: one line, such as a warning or trace line or a listed name
};

// Text from the server, from files or from settings, made safe to show in a
// terminal inside vorn's own output (table cells, error, hint, warning and
// trace lines, listings, views), so that no crafted text can drive the
// terminal or disguise itself: C0 control characters other than those `keep`
// names, and DEL, become their visible Control Pictures (ESC shows as U+241B,
// BEL as U+2407, CR as U+240D, DEL as U+2421; one cell wide); C1 control
// characters, the bidirectional embeddings, overrides and isolates (U+202A to
// U+202E, U+2066 to U+2069) and invalid UTF-8 bytes become U+FFFD. Payload
// written as it is (file content, command output, logs) does not come here.
std::string SanitizeText(std::string_view s, Keep keep);

// Where the first character SanitizeText would replace starts; npos when it
// would return the text unchanged.
size_t FirstUnsafe(std::string_view s, Keep keep);

}  // namespace text
