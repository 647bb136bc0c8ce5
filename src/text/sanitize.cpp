#include "text/sanitize.h"

#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace text {

// Eight bytes at a time.
bool PrintableASCII(std::string_view s) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w = 0;
    std::memcpy(&w, s.data() + i, 8);
    // A byte below 0x20, at or above 0x80, or equal to 0x7F stops it.
    const uint64_t bad = ((w - kOnes * 0x20) & ~w & kHigh) | (w & kHigh) | (((w ^ (kOnes * 0x7F)) - kOnes) & ~(w ^ (kOnes * 0x7F)) & kHigh);
    if (bad != 0) return false;
  }
  for (; i < s.size(); ++i) {
    if (s[i] < 0x20 || s[i] > 0x7E) return false;
  }
  return true;
}

std::string SanitizeText(std::string_view s, Keep keep) {
  auto kept = [keep](char32_t cp) {
    if (cp == '\t') return true;
    if (cp == '\n') return keep != Keep::Line;
    if (cp == '\r') return keep == Keep::Layout;
    return false;
  };
  // Printable ASCII alone stays as it is.
  if (PrintableASCII(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    bool invalid = InvalidRune(cp, len);
    bool bidi = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
    if (invalid || bidi || (cp >= 0x80 && cp <= 0x9F)) {
      AppendRune(out, 0xFFFD);
    } else if ((cp < 0x20 && !kept(cp)) || cp == 0x7F) {
      AppendRune(out, cp == 0x7F ? 0x2421 : 0x2400 + cp);  // control pictures: ␀ … ␟, ␡
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace text
