/*
 * Wraps utf8proc so that a loop over a text keeps advancing: a failed decode still reports a
 * length of 1.
 */
#include "text/utf8.h"

#include <utf8proc.h>

namespace text {

char32_t DecodeRune(std::string_view s, size_t i, size_t* len) {
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                            static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  if (n <= 0) {
    *len = 1;
    return 0xFFFD;
  }
  *len = static_cast<size_t>(n);
  return static_cast<char32_t>(cp);
}

void AppendRune(std::string& out, char32_t cp) {
  utf8proc_uint8_t buf[4];
  auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(cp), buf);
  // For a value past U+10FFFF n is 0, and nothing is appended.
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

}  // namespace text
