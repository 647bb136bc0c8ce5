/*
 * Turns any byte string into double-quoted text by walking it once and choosing a form for each
 * character. ASCII is settled by a switch and a range test, so the decoder and the category lookup
 * run just for bytes from 0x80 up. Invalid bytes are escaped one by one, so no input is refused.
 */
#include "text/quote.h"

#include <cstdio>

#include <utf8proc.h>

#include "text/utf8.h"

namespace text {
namespace {

// Go prints letters, marks, numbers, punctuation, symbols and the ASCII space
// as they are.
bool Printable(char32_t cp) {
  if (cp == ' ') return true;
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(cp))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
      return false;
    default:
      return true;
  }
}

std::string Hex(const char* fmt, unsigned v) {
  // The longest result, a backslash, U and eight digits, takes 11 bytes with its terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      switch (b) {
        case '\a': out += "\\a"; continue;
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        case '\v': out += "\\v"; continue;
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        default: break;
      }
      if (b < 0x20 || b == 0x7f) out += Hex("\\x%02x", b);
      else out += static_cast<char>(b);
      continue;
    }
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    // This test comes before Printable because U+FFFD itself is a printable symbol: a stray 0xFF
    // gives \xff, while a real U+FFFD, three bytes long, is copied.
    if (InvalidRune(cp, len)) out += Hex("\\x%02x", b);  // not UTF-8: one byte at a time
    else if (Printable(cp)) out.append(s.substr(i, len));
    else if (cp < 0x10000) out += Hex("\\u%04x", static_cast<unsigned>(cp));
    else out += Hex("\\U%08x", static_cast<unsigned>(cp));
    i += len;
  }
  return out + "\"";
}

}  // namespace text
