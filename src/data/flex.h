#pragma once
// Tolerant scalars of the platform's file records: numbers that sometimes
// arrive as text, and text that sometimes arrives as a number.
#include <cstdint>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace data {

// A signed 64-bit integer read from a JSON number, a number written as a JSON
// string, or null (0). Written back as a plain JSON number.
struct FlexInt {
  int64_t value = 0;

  FlexInt() = default;
  FlexInt(int64_t v) : value(v) {}
  operator int64_t() const { return value; }

  // Fills the value from the raw JSON text of one value. A floating number is
  // truncated toward zero; one outside the 64-bit range, NaN or an infinity is
  // refused ("integer %q out of range") rather than wrapped.
  tl::expected<void, std::string> UnmarshalJSON(std::string_view raw);
  jsonv::Value ToJSON() const { return jsonv::Value(static_cast<long long>(value)); }
  bool operator==(const FlexInt&) const = default;
};

// A text read from a JSON string, or from any other JSON value whose JSON
// text it keeps (123 gives "123", true gives "true"). Written back as a string.
struct FlexString {
  std::string value;

  FlexString() = default;
  FlexString(std::string v) : value(std::move(v)) {}
  FlexString(const char* v) : value(v) {}

  tl::expected<void, std::string> UnmarshalJSON(std::string_view raw);
  jsonv::Value ToJSON() const { return jsonv::Value(value); }
  bool empty() const { return value.empty(); }
  bool operator==(const FlexString&) const = default;
};

// Decoders from an already parsed value (the platform client hands answers
// over parsed). A string is taken as its canonical JSON text, so escape
// sequences inside a quoted number never turn into digits.
tl::expected<void, std::string> FromJSON(const jsonv::Value& v, FlexInt& out);
tl::expected<void, std::string> FromJSON(const jsonv::Value& v, FlexString& out);

// The JSON text of a parsed value as FlexInt and FlexString see it: a number's
// literal, a string quoted, other values written compactly.
std::string RawJSONText(const jsonv::Value& v);

}  // namespace data
