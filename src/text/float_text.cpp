#include "text/float_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace text {

std::string ShortFloatText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char buf[64];
  // The shortest round-trip digits in scientific form tell the exponent.
  auto sci = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(sci.ptr - buf));
  auto e = s.find('e');
  int exp = 0;
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
  if (d != 0 && (exp < -4 || exp >= 6)) return std::string(s);  // e.g. 1e+06, 1.5e-05
  auto fixed = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, fixed.ptr);
}

}  // namespace text
