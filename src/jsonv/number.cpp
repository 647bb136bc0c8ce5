#include "jsonv/number.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace jsonv::detail {

std::optional<double> Overflowed(std::string_view number) {
  double d = 0;
  const char* const end = number.data() + number.size();
  if (std::from_chars(number.data(), end, d).ec != std::errc::result_out_of_range) return std::nullopt;
  // Out of range one way or the other: beyond the largest double when the
  // first significant digit stands at 10^0 or above (it stands near 10^308
  // then), nearer to zero than the smallest otherwise (near 10^-324).
  const bool negative = number.front() == '-';
  const char* p = number.data() + (negative ? 1 : 0);
  const char* mantissa_end = p;
  while (mantissa_end != end && *mantissa_end != 'e' && *mantissa_end != 'E') ++mantissa_end;
  const char* point = p;
  while (point != mantissa_end && *point != '.') ++point;
  const char* first = p;
  while (first != mantissa_end && (*first == '0' || *first == '.')) ++first;
  if (first == mantissa_end) return std::nullopt;
  int64_t place = first < point ? point - first - 1 : -(first - point);
  if (mantissa_end != end) {
    const char* e = mantissa_end + 1;
    const bool down = *e == '-';
    if (*e == '+' || *e == '-') ++e;
    // Capped far beyond any exponent that leaves a double finite and non-zero.
    int64_t exponent = 0;
    for (; e != end; ++e) exponent = std::min<int64_t>(exponent * 10 + (*e - '0'), int64_t{1} << 40);
    place += down ? -exponent : exponent;
  }
  if (place < 0) return std::nullopt;
  const double inf = std::numeric_limits<double>::infinity();
  return negative ? -inf : inf;
}

}  // namespace jsonv::detail
