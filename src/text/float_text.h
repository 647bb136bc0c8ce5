#pragma once
// The short text of a floating number that tables, merged parameters and
// request texts share.
#include <string>

namespace text {

// The shortest text that reads back to `d`; in exponent form ("1e+06",
// "1.5e-05", at least two exponent digits) when the decimal exponent is
// below -4 or at least 6. NaN, +Inf and -Inf by name.
std::string ShortFloatText(double d);

}  // namespace text
