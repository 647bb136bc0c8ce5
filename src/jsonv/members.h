#pragma once
// Strict readers of decoded server answers: a member of another JSON type
// than the one expected fails the whole record, null and absent members leave
// the zero value, unknown members are ignored.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace jsonv {

using MemberStatus = tl::expected<void, std::string>;

// "cannot unmarshal <kind> into <target>": the error of a value of another
// JSON type than the one its reader expects.
std::string MismatchInto(const Value& v, std::string_view target);
// The same for a member: "cannot unmarshal <kind> into field <field> of type <want>".
std::string Mismatch(const Value& v, std::string_view field, std::string_view want);

// The member's text; "" when it is absent or not a text.
std::string TextOf(const Object& o, std::string_view key);
// The same for a value that may not be an object ("" then).
std::string TextOf(const Value& v, std::string_view key);

// How a decoded number becomes a whole number.
enum class Fraction {
  Refuse,  // only a number written as a whole number (see ExactInt64)
  Drop,    // any number within the signed 64-bit range, its fraction dropped
};

// A whole number from a decoded JSON number; none for other kinds, for a
// number out of range and, under Fraction::Refuse, for one with a fraction
// or an exponent.
std::optional<int64_t> WholeNumber(const Value& v, Fraction fraction = Fraction::Refuse);

// Most records one page of a list answer may bring. A page asks for a few
// thousand at most; past the bound, a small answer of many tiny records (four
// million "{}" fit in 12 MB) would cost gigabytes once each record becomes a
// row, so the page is refused instead.
inline constexpr size_t kMaxPageRecords = 50000;

// "too many records: more than <kMaxPageRecords> in one page" for a page of
// `n` records past the bound; nothing within it.
MemberStatus CheckPageRecords(size_t n);

// The object behind `v`; an error unless it is an object (null is handled by callers).
tl::expected<const Object*, std::string> AsObject(const Value& v, std::string_view what);

MemberStatus ReadText(const Object& o, std::string_view key, std::string& out);
// A text, or a JSON number kept as its literal text (identifiers some servers send as numbers).
MemberStatus ReadTextOrNumber(const Object& o, std::string_view key, std::string& out);
MemberStatus ReadInt(const Object& o, std::string_view key, int64_t& out);
// A member of any JSON type, kept as it came (`out` untouched when absent);
// one that holds a number beyond the largest double, at any depth, is
// refused as a floating field refuses it.
MemberStatus ReadAny(const Object& o, std::string_view key, Value& out);
MemberStatus ReadBool(const Object& o, std::string_view key, bool& out);

// Reads a nested record with `fn(const jsonv::Object&, T&)` when present and not null.
template <class T, class Fn>
MemberStatus ReadNested(const Object& o, std::string_view key, std::optional<T>& out, Fn fn) {
  const Value* v = o.find(key);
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
tl::expected<std::vector<T>, std::string> ReadList(const Value& data, std::string_view list_what,
                                               std::string_view item_what, Fn fn) {
  std::vector<T> out;
  if (data.is_null()) return out;
  if (!data.is_array()) {
    return tl::unexpected(MismatchInto(data, "a list of " + std::string(list_what)));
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

}  // namespace jsonv
