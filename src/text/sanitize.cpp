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

namespace {

// Whether a text character shows as it is: printable, or a layout character
// `keep` names; anything else is replaced.
bool Kept(char32_t cp, size_t len, Keep keep) {
  if (cp < 0x20) return cp == '\t' || (cp == '\n' && keep != Keep::Line) || (cp == '\r' && keep == Keep::Layout);
  if (cp == 0x7F || (cp >= 0x80 && cp <= 0x9F)) return false;
  if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return false;
  return !InvalidRune(cp, len);
}

}  // namespace

size_t FirstUnsafe(std::string_view s, Keep keep) {
  for (size_t i = 0; i < s.size();) {
    // An ASCII byte is its own character: judged without the decoder
    // (utf8proc), for speed on text that is mostly ASCII.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      if (!Kept(b, 1, keep)) return i;
      ++i;
      continue;
    }
    size_t len = 0;
    const char32_t cp = DecodeRune(s, i, &len);
    if (!Kept(cp, len, keep)) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::string SanitizeText(std::string_view s, Keep keep) {
  // Printable ASCII alone stays as it is.
  if (PrintableASCII(s)) return std::string(s);
  const size_t first = FirstUnsafe(s, keep);
  if (first == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  out.append(s.substr(0, first));
  for (size_t i = first; i < s.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    if (Kept(cp, len, keep)) {
      out.append(s.substr(i, len));
    } else if (cp < 0x20 || cp == 0x7F) {
      AppendRune(out, cp == 0x7F ? 0x2421 : 0x2400 + cp);  // control pictures: ␀ … ␟, ␡
    } else {
      AppendRune(out, 0xFFFD);  // invalid bytes, C1 controls, bidirectional controls
    }
    i += len;
  }
  return out;
}

}  // namespace text
