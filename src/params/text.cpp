#include "params/text.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "output/text_form.h"
#include "text/float_text.h"

namespace params {
namespace {

// Whole numbers within 2^53 as integers, others in the short form.
std::string RequestFloatText(double d) {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= kExact) return std::to_string(static_cast<int64_t>(d));
  return text::ShortFloatText(d);
}

}  // namespace

std::string TextForm(const jsonv::Value& v) {
  return output::DefaultText(v, &RequestFloatText);
}

}  // namespace params
