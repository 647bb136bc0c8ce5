/*
 * Turns members of decoded objects into typed values and words the error for a value of the wrong
 * kind. The Read functions look the name up, leave `out` untouched when it is absent, and
 * otherwise assign it only once the value has passed its check. A caller therefore sets its
 * default beforehand and still has it after an error. TextOf is the lenient way, giving an empty
 * text where ReadText would fail.
 */
#include "jsonv/members.h"

#include <cmath>

namespace jsonv {

std::string MismatchInto(const Value& v, std::string_view target) {
  return "cannot unmarshal " + std::string(KindName(v)) + " into " + std::string(target);
}

std::string Mismatch(const Value& v, std::string_view field, std::string_view want) {
  return MismatchInto(v, "field " + std::string(field) + " of type " + std::string(want));
}

std::string TextOf(const Object& o, std::string_view key) {
  const Value* v = o.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

std::string TextOf(const Value& v, std::string_view key) {
  return v.is_object() ? TextOf(v.as_object(), key) : std::string();
}

std::optional<int64_t> WholeNumber(const Value& v, Fraction fraction) {
  if (fraction == Fraction::Refuse || !v.is_double()) return ExactInt64(v);
  // trunc rounds toward zero, so 2.9 gives 2 and -2.9 gives -2; the range is still for WholeInt64
  // to judge.
  return WholeInt64(std::trunc(v.as_double()));
}

MemberStatus CheckPageRecords(size_t n) {
  if (n <= kMaxPageRecords) return {};
  return tl::unexpected("too many records: more than " + std::to_string(kMaxPageRecords) + " in one page");
}

tl::expected<const Object*, std::string> AsObject(const Value& v, std::string_view what) {
  if (!v.is_object()) return tl::unexpected(Mismatch(v, what, "object"));
  // Borrowed from `v`: the pointer is good only while `v` lives unchanged.
  return &v.as_object();
}

MemberStatus ReadText(const Object& o, std::string_view key, std::string& out) {
  const Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return tl::unexpected(Mismatch(*v, key, "string"));
  out = v->as_string();
  return {};
}

MemberStatus ReadTextOrNumber(const Object& o, std::string_view key, std::string& out) {
  const Value* v = o.find(key);
  // The literal goes first because a double would round long identifiers: 9007199254740993 would
  // end in 2.
  if (v != nullptr && v->is_double() && !v->literal().empty()) {
    out = v->literal();
    return {};
  }
  if (v != nullptr && v->is_int()) {
    out = std::to_string(v->as_int());
    return {};
  }
  return ReadText(o, key, out);
}

MemberStatus ReadInt(const Object& o, std::string_view key, int64_t& out) {
  const Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  // Fractions are refused here, so 2.5 is a mismatch and not 2.
  auto n = WholeNumber(*v);
  if (!n) return tl::unexpected(Mismatch(*v, key, "int"));
  out = *n;
  return {};
}

namespace {

// The first number beyond the largest double that `v` holds.
const Value* BeyondDouble(const Value& v) {
  if (v.is_double()) return Float64(v) ? nullptr : &v;
  if (v.is_array()) {
    for (const Value& item : v.as_array()) {
      // Depth first, stopping at the first hit; the pointer leads into `v` itself.
      if (const Value* beyond = BeyondDouble(item)) return beyond;
    }
  } else if (v.is_object()) {
    for (const auto& m : v.as_object().members()) {
      if (const Value* beyond = BeyondDouble(m.second)) return beyond;
    }
  }
  return nullptr;
}

}  // namespace

MemberStatus ReadAny(const Object& o, std::string_view key, Value& out) {
  const Value* v = o.find(key);
  if (v == nullptr) return {};
  // Checked before the copy; the error names the outer member, however deep the number lies. A
  // null is copied like other values.
  if (const Value* beyond = BeyondDouble(*v)) return tl::unexpected(Mismatch(*beyond, key, "float64"));
  out = *v;
  return {};
}

MemberStatus ReadBool(const Object& o, std::string_view key, bool& out) {
  const Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_bool()) return tl::unexpected(Mismatch(*v, key, "bool"));
  out = v->as_bool();
  return {};
}

}  // namespace jsonv
