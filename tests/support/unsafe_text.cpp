/*
 * Scans the bytes from the front and returns at the first one that breaks a rule, with its kind,
 * its offset and the text around it.
 */
#include "support/unsafe_text.h"

namespace testsupport {

std::string Unsafe(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Starts up to 20 bytes before the hit and takes at most 40: a hit at byte 50 shows bytes 30
    // to 69.
    const std::string at = " at byte " + std::to_string(i) + ": ..." + s.substr(i > 20 ? i - 20 : 0, 40);
    if (c == 0x1b) {
      const bool colour = s.compare(i, 4, "\x1b[0m") == 0 ||
                          (s.compare(i, 3, "\x1b[3") == 0 && i + 4 < s.size() && s[i + 3] >= '0' &&
                           s[i + 3] <= '7' && s[i + 4] == 'm');
      if (!colour) return "ESC" + at;
      // Only the ESC is passed over; the rest of the colour code is plain text to the next rounds.
      continue;
    }
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) return "control byte " + std::to_string(c) + at;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F.
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
      return "C1 control" + at;
    }
    // U+202A to U+202E are E2 80 AA to AE, and U+2066 to U+2069 are E2 81 A6 to A9.
    if (c == 0xe2 && i + 2 < s.size()) {
      const auto b1 = static_cast<unsigned char>(s[i + 1]);
      const auto b2 = static_cast<unsigned char>(s[i + 2]);
      if ((b1 == 0x80 && b2 >= 0xaa && b2 <= 0xae) || (b1 == 0x81 && b2 >= 0xa6 && b2 <= 0xa9)) {
        return "bidirectional override" + at;
      }
    }
  }
  return "";
}

}  // namespace testsupport
