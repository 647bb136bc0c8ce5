#pragma once
// UTF-8 one character at a time: the one decoder and encoder every library
// uses, so that all of them agree on what counts as invalid.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// The code point that starts at s[i] and its length in bytes. A byte that
// does not start a valid sequence (overlong forms, surrogates, values past
// U+10FFFF and cut-off sequences included) reads as U+FFFD of length 1; a
// real U+FFFD in the text is 3 bytes long, so callers tell the two apart by
// the length.
char32_t DecodeRune(std::string_view s, size_t i, size_t* len);

// Whether DecodeRune's answer stands for an invalid byte.
inline bool InvalidRune(char32_t cp, size_t len) { return cp == 0xFFFD && len == 1; }

// Appends the UTF-8 form of `cp`.
void AppendRune(std::string& out, char32_t cp);

}  // namespace text
