#pragma once
// Text helpers shared by the parameter input and the schema documents.
#include <string>
#include <string_view>

#include "jsonv/value.h"
#include "text/text_util.h"

namespace params {

// The text without the white space at both ends (see text::TrimSpace); a
// byte-order mark is not white space.
using text::TrimSpace;

// The plain text form of a value as it is put into a request or shown:
// a text as it is (bare, also inside lists and objects), null as "<nil>",
// booleans as true/false, a list as "[a b]", an object as "map[k:v k2:v2]"
// with its keys in ascending byte order. A floating number that holds a
// whole value within +-2^53 is written as an integer ("1234567"); others in
// their shortest form, with an exponent ("1.5e-05", "1e+22") below 1e-4 or
// from 1e6 on.
std::string TextForm(const jsonv::Value& v);

}  // namespace params
