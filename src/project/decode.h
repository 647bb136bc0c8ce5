#pragma once
// Strict readers of decoded server answers: a member of another JSON type
// than the one expected fails the whole record, null and absent members leave
// the zero value, unknown members are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace project::decode {

using Status = tl::expected<void, std::string>;

// The object behind `v`; an error unless it is an object (null is handled by callers).
tl::expected<const jsonv::Object*, std::string> AsObject(const jsonv::Value& v, std::string_view what);

Status Text(const jsonv::Object& o, std::string_view key, std::string& out);
// A text, or a JSON number kept as its literal text (identifiers some servers send as numbers).
Status TextOrNumber(const jsonv::Object& o, std::string_view key, std::string& out);
Status Int(const jsonv::Object& o, std::string_view key, int64_t& out);
Status Bool(const jsonv::Object& o, std::string_view key, bool& out);

// Reads a nested record with `fn(const jsonv::Object&, T&)` when present and not null.
template <class T, class Fn>
Status Nested(const jsonv::Object& o, std::string_view key, std::optional<T>& out, Fn fn) {
  const jsonv::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  auto obj = AsObject(*v, key);
  if (!obj) return tl::unexpected(obj.error());
  T t{};
  if (auto r = fn(**obj, t); !r) return r;
  out = std::move(t);
  return {};
}

// A whole number from a decoded JSON number (its literal when there is one).
std::optional<int64_t> WholeNumber(const jsonv::Value& v);

}  // namespace project::decode
