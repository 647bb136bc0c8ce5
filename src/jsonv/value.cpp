/*
 * Object members sit in one vector that find searches from the front; set, get, find_ci and object
 * equality all go through it, so each lookup costs time linear in the member count. Writers ask
 * ordered for the sequence of members, and the free functions at the end turn a number into a
 * double or a 64-bit integer, or give none when it does not fit.
 */
#include "jsonv/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "jsonv/reader.h"

namespace jsonv {

namespace {
// Folds only A to Z; other bytes, those of non-ASCII letters included, must match exactly.
bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}
}  // namespace

Object& Object::set(std::string key, Value v) {
  if (Value* existing = find(key)) {
    *existing = std::move(v);
  } else {
    members_.emplace_back(std::move(key), std::move(v));
  }
  return *this;
}

void Object::merge_repeated() {
  // Scratch table for the merge; it stays unallocated for objects of up to 16 members, which are
  // compared pairwise.
  std::vector<uint32_t> slots;
  detail::MergeRepeatedNames(members_, 0, slots);
}

Object& Object::set_omitempty(std::string key, Value v) {
  // An empty value is skipped, not stored, so a member already held under this name keeps its old
  // value.
  if (!v.is_empty()) set(std::move(key), std::move(v));
  return *this;
}

bool Object::erase(std::string_view key) {
  auto it = std::find_if(members_.begin(), members_.end(),
                         [&](const Member& m) { return m.first == key; });
  if (it == members_.end()) return false;
  members_.erase(it);
  return true;
}

const Value* Object::find(std::string_view key) const {
  for (const auto& m : members_) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

Value* Object::find(std::string_view key) {
  for (auto& m : members_) {
    if (m.first == key) return &m.second;
  }
  return nullptr;
}

const Value* Object::find_ci(std::string_view key) const {
  // The exact name goes first: with members "ID" and "id", asking for "id" gives the second, while
  // "Id" falls through to the first that matches, "ID".
  if (const Value* exact = find(key)) return exact;
  for (const auto& m : members_) {
    if (EqualFoldASCII(m.first, key)) return &m.second;
  }
  return nullptr;
}

// The pointers lead into members_, so they hold only until members are added, removed or moved.
std::vector<const Object::Member*> Object::ordered() const {
  std::vector<const Member*> out;
  out.reserve(members_.size());
  for (const auto& m : members_) out.push_back(&m);
  if (!record_) {
    // Bytes compare as unsigned, so "Z" comes before "a" and non-ASCII names follow all ASCII
    // ones.
    std::stable_sort(out.begin(), out.end(), [](const Member* a, const Member* b) {
      return std::string_view(a->first) < std::string_view(b->first);
    });
  }
  return out;
}

// Neither member order nor the record flag counts. Equal sizes plus a match for each name suffice
// because names are taken to be unique.
bool Object::operator==(const Object& o) const {
  if (members_.size() != o.members_.size()) return false;
  for (const auto& m : members_) {
    const Value* other = o.find(m.first);
    if (other == nullptr || !(*other == m.second)) return false;
  }
  return true;
}

const Value* Value::get(std::string_view key) const {
  return is_object() ? as_object().find(key) : nullptr;
}

const Value* Value::get_ci(std::string_view key) const {
  return is_object() ? as_object().find_ci(key) : nullptr;
}

bool Value::is_empty() const {
  switch (kind()) {
    case Kind::Null: return true;
    case Kind::Bool: return !as_bool();
    case Kind::Int: return as_int() == 0;
    // Negative zero counts as empty too; NaN does not.
    case Kind::Double: return as_double() == 0;
    case Kind::String: return as_string().empty();
    case Kind::Array: return as_array().empty();
    case Kind::Object: return as_object().empty();
  }
  return false;
}

const char* KindName(const Value& v) {
  switch (v.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return "bool";
    case Kind::Int:
    case Kind::Double: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "value";
}

std::optional<int64_t> WholeInt64(double d) {
  // -2^63 is a double and fits; 2^63 does not. NaN fails both tests.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d) return std::nullopt;
  // The range test must come first, since casting a double outside the range is undefined.
  return static_cast<int64_t>(d);
}

std::optional<double> Float64(const Value& v) {
  if (!v.is_number()) return std::nullopt;
  const double d = v.number();
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<int64_t> ExactInt64(const Value& v) {
  if (v.is_int()) return v.as_int();
  if (!v.is_double()) return std::nullopt;
  const std::string& lit = v.literal();
  // Without a literal the double itself decides: 3.0 gives 3, 3.5 gives none.
  if (lit.empty()) return WholeInt64(v.as_double());
  int64_t n = 0;
  auto [end, ec] = std::from_chars(lit.data(), lit.data() + lit.size(), n);
  // The whole text must be consumed: "1e3" stops at the "e" and gives none, as does
  // 9223372036854775808, which overflows.
  if (ec != std::errc() || end != lit.data() + lit.size()) return std::nullopt;
  return n;
}

bool Value::operator==(const Value& o) const {
  if (is_number() && o.is_number()) {
    // Two integers compare exactly; as doubles, 9007199254740993 and 9007199254740992 would come
    // out equal.
    if (is_int() && o.is_int()) return as_int() == o.as_int();
    return number() == o.number();
  }
  return v_ == o.v_;
}

}  // namespace jsonv
