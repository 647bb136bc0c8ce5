#pragma once
// The default text form of a value, as generic tables and the merged-
// parameter readers show non-text values:
//   text            unchanged (also inside lists and objects: no quotes)
//   true / false    true / false
//   null            <nil>
//   integer         decimal
//   floating        text::ShortFloatText; one beyond the largest double
//                   (decoded as an infinity) as it was written
//   object          map[k1:v1 k2:v2] with keys in ascending byte order
//   list            [a b c]
#include <string>

#include "jsonv/value.h"

namespace output {

std::string DefaultText(const jsonv::Value& v);

// The same form with floating numbers written by `float_text` (request text
// writes whole numbers as integers).
using FloatText = std::string (*)(double);
std::string DefaultText(const jsonv::Value& v, FloatText float_text);

}  // namespace output
