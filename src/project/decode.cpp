/*
 * Reads single members of a parsed JSON object into C++ values for record decoders. Each reader
 * returns success without touching `out` when the key is absent or null, so whatever the caller
 * put there stays. It writes `out` after the kind check has passed, and a failure returns the text
 * built by Mismatch.
 */
#include "project/decode.h"

namespace project::decode {

namespace {

tl::unexpected<std::string> Mismatch(const jsonv::Value& v, std::string_view key, std::string_view want) {
  return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(v)) + " into field " + std::string(key) +
                        " of type " + std::string(want));
}

}  // namespace

tl::expected<const jsonv::Object*, std::string> AsObject(const jsonv::Value& v, std::string_view what) {
  if (!v.is_object()) return Mismatch(v, what, "object");
  return &v.as_object();
}

std::optional<int64_t> WholeNumber(const jsonv::Value& v) { return jsonv::ExactInt64(v); }

Status Text(const jsonv::Object& o, std::string_view key, std::string& out) {
  const jsonv::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return Mismatch(*v, key, "string");
  out = v->as_string();
  return {};
}

// Numbers are handled before Text, which would reject them. The literal keeps the digits as sent,
// so 1.50 stays "1.50"; a double without a literal falls through to Text and fails as a mismatch.
Status TextOrNumber(const jsonv::Object& o, std::string_view key, std::string& out) {
  const jsonv::Value* v = o.find(key);
  if (v != nullptr && v->is_double() && !v->literal().empty()) {
    out = v->literal();
    return {};
  }
  if (v != nullptr && v->is_int()) {
    out = std::to_string(v->as_int());
    return {};
  }
  return Text(o, key, out);
}

Status Int(const jsonv::Object& o, std::string_view key, int64_t& out) {
  const jsonv::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  auto n = WholeNumber(*v);
  if (!n) return Mismatch(*v, key, "int");
  out = *n;
  return {};
}

Status Bool(const jsonv::Object& o, std::string_view key, bool& out) {
  const jsonv::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_bool()) return Mismatch(*v, key, "bool");
  out = v->as_bool();
  return {};
}

}  // namespace project::decode
