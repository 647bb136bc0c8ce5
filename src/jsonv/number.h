#pragma once
// Numbers in JSON text as both readers take them.
#include <optional>
#include <string_view>

namespace jsonv::detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The end of the JSON number that begins at `p`: an optional minus, an
// integer part without leading zeros, an optional fraction and exponent;
// nullptr when no well-formed number begins there. `integer` tells whether it
// has neither fraction nor exponent.
[[gnu::always_inline]] inline const char* ScanNumber(const char* p, const char* end, bool& integer) {
  integer = true;
  if (p != end && *p == '-') ++p;
  if (p == end || !IsDigit(*p)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    while (p != end && IsDigit(*p)) ++p;
  }
  if (p != end && *p == '.') {
    integer = false;
    ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    while (p != end && IsDigit(*p)) ++p;
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    integer = false;
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end || !IsDigit(*p)) return nullptr;
    while (p != end && IsDigit(*p)) ++p;
  }
  return p;
}

// A well-formed JSON number beyond the largest double (1e400, say) reads as
// the infinity of its sign: it fails only where it is read into a field, by
// that field's own rule, never the whole text. For any other number, those
// nearer to zero than the smallest double included, none (number.cpp).
std::optional<double> Overflowed(std::string_view number);

}  // namespace jsonv::detail
