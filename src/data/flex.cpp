/*
 * Turns JSON values of uncertain kind into an integer or a text. The UnmarshalJSON methods read
 * raw JSON text, while the FromJSON functions start from a parsed value and take a shortcut where
 * it already holds the answer. Otherwise they go through RawJSONText, and the integer decoder then
 * ends in FlexInt::UnmarshalJSON, so both ways in share its rules. A failure comes back as a
 * message and leaves the target as it was.
 */
#include "data/flex.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "codes/try.h"
#include "jsonv/json.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace data {
namespace {



// A floating number in the usual decimal or hexadecimal-with-exponent forms,
// or inf/infinity/nan, with an optional sign and nothing around it.
bool ParseFloat(std::string_view s, double& out) {
  // The sign is taken off by hand because std::from_chars refuses a leading "+".
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  std::chars_format fmt = std::chars_format::general;
  std::string_view body = s;
  if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
    // std::from_chars wants hexadecimal digits without "0x", and the exponent is required: "0x1p4"
    // gives 16, "0x10" is refused.
    body.remove_prefix(2);
    if (body.find_first_of("pP") == std::string_view::npos) return false;
    fmt = std::chars_format::hex;
  }
  // A second sign must be caught here, since from_chars would accept the minus in "+-5".
  if (body.empty() || body.front() == '+' || body.front() == '-') return false;
  double v = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), v, fmt);
  if (r.ptr != body.data() + body.size()) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // The syntax is sound; let strtod give the overflowed or underflowed value.
    std::string copy(s);
    // from_chars leaves v untouched when out of range; strtod makes "1e999" infinite, which
    // FlexInt then refuses.
    v = std::strtod(copy.c_str(), nullptr);
  } else if (r.ec != std::errc()) {
    return false;
  }
  out = neg ? -v : v;
  return true;
}

}  // namespace


tl::expected<void, std::string> FlexInt::UnmarshalJSON(std::string_view raw) {
  std::string_view s = text::Trim(raw, text::Blanks::SpaceTabLineEnds);
  if (s.empty() || s == "null") {
    value = 0;
    return {};
  }
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  if (s.empty() || s == "null") {
    value = 0;
    return {};
  }
  // Tried before the floating form because a double cannot hold every integer beyond 2^53:
  // 9007199254740993 would become 9007199254740992.
  if (auto i = text::ParseWholeInt(s)) {
    value = *i;
    return {};
  }
  double d = 0;
  if (ParseFloat(s, d)) {
    // [-2^63, 2^63) holds exactly the doubles whose truncation fits.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) {
      return tl::unexpected("integer " + text::Quote(text::CapQuoted(s)) + " out of range");
    }
    value = static_cast<int64_t>(std::trunc(d));
    return {};
  }
  return tl::unexpected("cannot parse " + text::Quote(text::CapQuoted(s)) + " as integer");
}

tl::expected<void, std::string> FlexString::UnmarshalJSON(std::string_view raw) {
  std::string_view s = text::Trim(raw, text::Blanks::SpaceTabLineEnds);
  if (s.empty() || s == "null") {
    value.clear();
    return {};
  }
  if (s.front() == '"') {
    VORN_TRY_ASSIGN(auto v, jsonv::Parse(s));
    if (!v.is_string()) return tl::unexpected(std::string("invalid JSON string"));
    value = v.as_string();
    return {};
  }
  // An unquoted value keeps its text as it stands, so 1.50 stays "1.50".
  value = std::string(s);
  return {};
}

std::string RawJSONText(const jsonv::Value& v) {
  switch (v.kind()) {
    case jsonv::Kind::Null:
      return "null";
    case jsonv::Kind::Bool:
      return v.as_bool() ? "true" : "false";
    case jsonv::Kind::Int:
      return std::to_string(v.as_int());
    case jsonv::Kind::Double:
      return v.literal().empty() ? jsonv::FormatFloat(v.as_double()) : v.literal();
    case jsonv::Kind::String:
      return jsonv::Quote(v.as_string(), false);
    default:
      return jsonv::Write(v, {.indent = false, .escape_html = false});
  }
}

tl::expected<void, std::string> FromJSON(const jsonv::Value& v, FlexInt& out) {
  // A decoded whole number in range reads as its literal would, without
  // making the text again.
  if (v.is_double() && !v.literal().empty()) {
    if (auto exact = jsonv::ExactInt64(v)) {
      out.value = *exact;
      return {};
    }
  }
  // Null becomes "null" and so 0, while true becomes "true" and fails as not an integer.
  return out.UnmarshalJSON(RawJSONText(v));
}

tl::expected<void, std::string> FromJSON(const jsonv::Value& v, FlexString& out) {
  if (v.is_null()) {
    out.value.clear();
    return {};
  }
  if (v.is_string()) {
    out.value = v.as_string();
    return {};
  }
  out.value = RawJSONText(v);
  return {};
}

}  // namespace data
