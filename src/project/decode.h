#pragma once
// Strict readers of decoded server answers: a member of another JSON type
// than the one expected fails the whole record, null and absent members leave
// the zero value, unknown members are ignored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

// Returns the failed status of one member read from the enclosing reader.
#define VORN_DECODE_TRY(expr)             \
  do {                                    \
    if (auto r_ = (expr); !r_) return r_; \
  } while (0)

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

// A list of records read with `fn`; null gives an empty list, a null item a
// zero record. Errors name the list ("billing groups") or an item ("billing group").
template <class T, class Fn>
tl::expected<std::vector<T>, std::string> List(const jsonv::Value& data, std::string_view list_what,
                                               std::string_view item_what, Fn fn) {
  std::vector<T> out;
  if (data.is_null()) return out;
  if (!data.is_array()) {
    return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(data)) + " into a list of " +
                          std::string(list_what));
  }
  for (const auto& item : data.as_array()) {
    T t{};
    if (!item.is_null()) {
      auto obj = AsObject(item, item_what);
      if (!obj) return tl::unexpected(obj.error());
      if (auto st = fn(**obj, t); !st) return tl::unexpected(st.error());
    }
    out.push_back(std::move(t));
  }
  return out;
}

// A whole number from a decoded JSON number (its literal when there is one).
std::optional<int64_t> WholeNumber(const jsonv::Value& v);

}  // namespace project::decode
