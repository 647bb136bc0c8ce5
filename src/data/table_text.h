#pragma once
// Small text helpers of the table code.
#include <string>
#include <string_view>

#include "jsonv/value.h"

namespace data {

// The text as Unicode code points, each in its simple lower case; bytes
// that are not valid UTF-8 become U+FFFD.
std::u32string LowerRunes(std::string_view s);


// "json: cannot unmarshal <kind> into <target>".
std::string CannotUnmarshal(const jsonv::Value& v, std::string_view target);

// Whether a decoded number is a JSON integer (no fraction, no exponent)
// within the 64-bit range; its value in `out`.
bool JSONInteger(const jsonv::Value& v, int64_t& out);

}  // namespace data
