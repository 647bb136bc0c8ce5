/*
 * Cuts blanks off the ends of a view by asking for the length of the blank at that end until the
 * answer is 0. BlankAtFront holds the sets and BlankAtBack reuses it, so both ends agree on what
 * is blank. Nothing is copied: the results point into the caller's text, which must outlive them.
 */
#include "text/trim.h"

namespace text {
namespace {

// Length of the Unicode white-space character that starts `s`, or 0. The
// characters beyond ASCII are matched by their exact UTF-8 bytes.
size_t UnicodeSpaceAtFront(std::string_view s) {
  // Reads s[0] unchecked, so `s` must not be empty; BlankAtFront sees to that.
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  if (c == 0xC2) {
    if (s.size() < 2) return 0;
    unsigned char d = static_cast<unsigned char>(s[1]);
    return d == 0x85 || d == 0xA0 ? 2 : 0;
  }
  // The two-byte blanks are settled above, so one that ends the text is not lost to this length
  // test.
  if (s.size() < 3) return 0;
  unsigned char b1 = static_cast<unsigned char>(s[1]);
  unsigned char b2 = static_cast<unsigned char>(s[2]);
  if (c == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
  if (c == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  return 0;
}

// Length of the character of `set` that ends `s`, or 0.
size_t BlankAtBack(std::string_view s, Blanks set) {
  const size_t longest = set == Blanks::Unicode ? 3 : 1;
  for (size_t len = 1; len <= longest && len <= s.size(); ++len) {
    // The match must fill the whole suffix: for " ab" and len 3 the blank in front is 1 byte long,
    // so nothing is trimmed.
    if (BlankAtFront(s.substr(s.size() - len), set) == len) return len;
  }
  return 0;
}

}  // namespace

size_t BlankAtFront(std::string_view s, Blanks set) {
  if (s.empty()) return 0;
  const char c = s[0];
  switch (set) {
    case Blanks::Space: return c == ' ' ? 1 : 0;
    case Blanks::SpaceTab: return c == ' ' || c == '\t' ? 1 : 0;
    case Blanks::SpaceTabLineEnds: return c == ' ' || c == '\t' || c == '\r' || c == '\n' ? 1 : 0;
    case Blanks::ASCII: return c == ' ' || (c >= '\t' && c <= '\r') ? 1 : 0;
    case Blanks::Unicode: return UnicodeSpaceAtFront(s);
  }
  return 0;
}

std::string_view TrimStart(std::string_view s, Blanks set) {
  while (size_t n = BlankAtFront(s, set)) s.remove_prefix(n);
  return s;
}

std::string_view TrimEnd(std::string_view s, Blanks set) {
  while (size_t n = BlankAtBack(s, set)) s.remove_suffix(n);
  return s;
}

std::string_view Trim(std::string_view s, Blanks set) { return TrimEnd(TrimStart(s, set), set); }

}  // namespace text
