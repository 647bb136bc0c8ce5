/*
 * Lower-cases text by code point for name matching, words decoding errors, and reads exact 64-bit
 * integers from decoded JSON numbers.
 */
#include "data/table_text.h"

#include <charconv>

#include <utf8proc.h>

#include "jsonv/members.h"
#include "text/utf8.h"

namespace data {

std::u32string LowerRunes(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    char32_t cp = text::DecodeRune(s, i, &len);
    // One code point in gives one out, so "?" in a wildcard pattern stands for one code point, not
    // one byte.
    out.push_back(static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(cp))));
    i += len;
  }
  return out;
}

std::string CannotUnmarshal(const jsonv::Value& v, std::string_view target) {
  return "json: " + jsonv::MismatchInto(v, target);
}

bool JSONInteger(const jsonv::Value& v, int64_t& out) {
  if (v.is_int()) {
    out = v.as_int();
    return true;
  }
  if (!v.is_double()) return false;
  const std::string& lit = v.literal();
  // Judged by spelling, not value: 1.0 and 1e3 are refused although both are whole.
  if (lit.empty() || lit.find_first_of(".eE") != std::string::npos) return false;
  auto res = std::from_chars(lit.data(), lit.data() + lit.size(), out);
  // Both tests are needed: the first refuses 9223372036854775808 as out of range, the second a
  // literal with anything left after the digits.
  return res.ec == std::errc() && res.ptr == lit.data() + lit.size();
}

}  // namespace data
