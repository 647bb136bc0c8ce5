/*
 * Text helpers that don't depend on the locale: trimming that knows Unicode white space in UTF-8,
 * and strict parsing of booleans and integers. Parsers return nullopt on bad input rather than a
 * default.
 */
#include "config/text_util.h"

#include <charconv>

namespace config::detail {
namespace {

bool IsUnicodeSpace(char32_t c) {
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Length of the white-space character that starts `s`, or 0.
size_t SpaceAtFront(std::string_view s) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2 && s.size() >= 2) {
    unsigned char c1 = static_cast<unsigned char>(s[1]);
    return c1 == 0x85 || c1 == 0xA0 ? 2 : 0;
  }
  if ((c == 0xE1 || c == 0xE2 || c == 0xE3) && s.size() >= 3) {
    // Joins the payload bits of a three-byte sequence: E3 80 80 gives 0x3000, the ideographic
    // space, so the length is 3.
    char32_t cp = (char32_t(c & 0x0F) << 12) | (char32_t(static_cast<unsigned char>(s[1]) & 0x3F) << 6) |
                  (static_cast<unsigned char>(s[2]) & 0x3F);
    return IsUnicodeSpace(cp) ? 3 : 0;
  }
  return 0;
}

// Length of the white-space character that ends `s`, or 0.
size_t SpaceAtBack(std::string_view s) {
  // Steps back over continuation bytes to the lead byte, at most three bytes since no listed space
  // is longer. The lengths must agree, so stray bytes after a space aren't cut off with it.
  for (size_t len = 1; len <= 3 && len <= s.size(); ++len) {
    std::string_view tail = s.substr(s.size() - len);
    unsigned char lead = static_cast<unsigned char>(tail[0]);
    if ((lead & 0xC0) == 0x80) continue;  // inside a multi-byte character
    return SpaceAtFront(tail) == len ? len : 0;
  }
  return 0;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    size_t n = SpaceAtFront(s);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    size_t n = SpaceAtBack(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

std::optional<bool> ParseBoolWord(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

// Reads the number at the front and ignores the rest: "12abc" gives 12, "abc" gives nullopt.
std::optional<long long> ParseLeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
  s.remove_prefix(i);
  size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  size_t end = start;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  if (end == start) return std::nullopt;
  return ParseWholeInt(s.substr(0, end));
}

std::optional<long long> ParseWholeInt(std::string_view s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    // from_chars accepts a minus itself, so without this test "+-5" would read as -5.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) return std::nullopt;
  }
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Rejects empty text, overflow and anything left after the digits.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace config::detail
