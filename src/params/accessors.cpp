/*
 * Reads single values out of a parameter map by key and builds the paging line shown under lists.
 * Each reader looks the key up, checks the kind of what it finds and falls back to a fixed result
 * when the kind does not suit, so callers need no error path. The functions share no state, and
 * the map is only read.
 */
#include "params/accessors.h"

#include <cmath>
#include <limits>

#include "params/text.h"

namespace params {

std::string StrFromMap(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  if (v == nullptr || v->is_null()) return "";
  if (v->is_string()) return v->as_string();
  std::string text = TextForm(*v);
  // A value whose text form is the null marker counts as absent; a real text "<nil>" has already
  // been returned unchanged above.
  return text == "<nil>" ? "" : text;
}

int64_t IntFromMerged(const jsonv::Object& m, std::string_view key, int64_t default_val) {
  const jsonv::Value* v = m.find(key);
  if (v == nullptr) return default_val;
  if (v->is_int()) return v->as_int();
  if (v->is_double()) {
    double d = std::trunc(v->as_double());
    // 2^63 as a double; anything at or beyond it (and below -2^63, and NaN)
    // has no 64-bit value and reads as the smallest one.
    constexpr double kLimit = 9223372036854775808.0;
    // Written as a negation because NaN fails every comparison and so lands here too. Casting a
    // double outside the range to int64_t would be undefined behaviour.
    if (!(d < kLimit && d >= -kLimit)) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
  }
  return default_val;
}

std::vector<std::string> StringSliceFromMerged(const jsonv::Object& m, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    const jsonv::Value* v = m.find(key);
    if (v == nullptr || v->is_null()) continue;
    if (v->is_array()) {
      std::vector<std::string> out;
      for (const auto& item : v->as_array()) {
        if (item.is_string() && !item.as_string().empty()) out.push_back(item.as_string());
      }
      // A list without one usable text does not end the search: for ["", 3] under the first key,
      // the next key is tried.
      if (!out.empty()) return out;
    } else if (v->is_string() && !v->as_string().empty()) {
      return {v->as_string()};
    }
  }
  return {};
}

namespace {
int64_t IntMember(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_int() ? v->as_int() : 0;
}
}  // namespace

std::string JoinTextItems(const jsonv::Object& m, std::string_view key, std::string_view sep) {
  const jsonv::Value* list = m.find(key);
  if (list == nullptr || !list->is_array()) return "";
  std::string out;
  for (const auto& t : list->as_array()) {
    if (!t.is_string() || t.as_string().empty()) continue;
    if (!out.empty()) out += sep;
    out += t.as_string();
  }
  return out;
}

std::string PaginationHint(const jsonv::Object& m) {
  int64_t total = IntMember(m, "total");
  if (total <= 0) return "";
  int64_t page = IntMember(m, "page");
  if (page <= 0) page = 1;
  int64_t size = IntMember(m, "page_size");
  if (size <= 0) size = 20;
  // Rounds up without adding to total first, which could overflow near the 64-bit limit: total 45
  // with size 20 gives 2, remainder 5, so 3 pages.
  int64_t pages = total / size + (total % size != 0 ? 1 : 0);
  if (pages < 1) pages = 1;
  std::string out = "共 " + std::to_string(total) + " 条，第 " + std::to_string(page) + "/" + std::to_string(pages) + " 页";
  // A page past the end is shown as given, such as 5/3, without the pointer to a next page.
  if (page < pages) out += "，使用 --page " + std::to_string(page + 1) + " 查看下一页";
  out += "\n";
  return out;
}

std::string PaginationHint(const jsonv::Value& payload) {
  if (!payload.is_object()) return "";
  return PaginationHint(payload.as_object());
}

}  // namespace params
