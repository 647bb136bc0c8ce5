/*
 * Turns raw table lists into the entries and rows that are shown. A list is decoded, a tree is
 * flattened, the user and built-in lists are merged, and the result is filtered by name and cut
 * into pages. Field access goes through TableFieldText, for which missing, null and empty are the
 * same, so an entry with an empty name is treated like one without a name. Decoding and flattening
 * move values out of their input; merging and filtering copy the entries they keep.
 */
#include "data/table_entries.h"

#include <algorithm>
#include <unordered_set>

#include "codes/try.h"
#include "data/table_text.h"
#include "jsonv/members.h"
#include "output/text_form.h"
#include "platform/keyed_hash.h"

namespace data {

std::string TableFieldText(const jsonv::Value& entry, std::string_view key) {
  const jsonv::Value* v = entry.get(key);
  if (v == nullptr || v->is_null()) return "";
  // Texts leave before the "<nil>" test below, so a table really named "<nil>" keeps its name.
  if (v->is_string()) return v->as_string();
  std::string text = output::DefaultText(*v);
  return text == "<nil>" ? "" : text;
}

std::string TableIDText(const jsonv::Value& entry) {
  const jsonv::Value* v = entry.get("id");
  // The literal is used because a double holds only about 17 significant digits, and a longer id
  // would come back changed.
  if (v != nullptr && v->is_double() && !v->literal().empty()) return v->literal();
  return TableFieldText(entry, "id");
}

tl::expected<jsonv::Array, std::string> DecodeTableList(jsonv::Value* data) {
  if (data == nullptr || data->is_null()) return jsonv::Array{};
  if (!data->is_array()) return tl::unexpected(CannotUnmarshal(*data, "a list of objects"));
  jsonv::Array& items = data->as_array();
  // The size is checked before the elements are walked, so an oversized list is refused whatever
  // it holds.
  VORN_TRY(jsonv::CheckPageRecords(items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_null() && !items[i].is_object()) {
      return tl::unexpected(CannotUnmarshal(items[i], "an object (element " + std::to_string(i) + ")"));
    }
  }
  return std::move(items);
}

namespace {

void Flatten(jsonv::Value&& node, jsonv::Array& out) {
  jsonv::Value children;
  if (node.is_object()) {
    if (jsonv::Value* c = node.as_object().find("children"); c != nullptr && c->is_array()) {
      // The list must be taken out before the node is moved into `out`: after that move `c` no
      // longer leads to a usable list. A `children` that is not a list stays in the node as an
      // ordinary field.
      children = std::move(*c);
      node.as_object().erase("children");
    }
  }
  out.push_back(std::move(node));
  if (!children.is_array()) return;
  for (auto& child : children.as_array()) {
    if (child.is_object()) Flatten(std::move(child), out);
  }
}

}  // namespace

jsonv::Array FlattenExcelTree(jsonv::Array nodes) {
  jsonv::Array out;
  // Null nodes at the top level pass through to the result, while null children are skipped in
  // Flatten; MergeExcelLists drops the remaining nulls.
  for (auto& node : nodes) Flatten(std::move(node), out);
  return out;
}

jsonv::Array MergeExcelLists(const jsonv::Array& user, const jsonv::Array& inner) {
  // Ids and names are kept apart: a table without an id whose name happens
  // to equal another table's id is a different table.
  std::unordered_set<std::string, platform::KeyedTextHash> seen;
  jsonv::Array out;
  // Both calls share `seen`, so repeats within one list are dropped as well as those across the
  // two. The user list must go first for its entry to win. An entry with id 7 and name "a" and one
  // with only the name "a" have the keys "id:7" and "name:a", and both stay.
  auto take = [&](const jsonv::Array& list) {
    for (const auto& entry : list) {
      if (entry.is_null()) continue;
      std::string key = TableIDText(entry);
      if (!key.empty()) {
        key.insert(0, "id:");
      } else {
        key = TableFieldText(entry, "name");
        if (key.empty()) continue;
        key.insert(0, "name:");
      }
      if (!seen.insert(std::move(key)).second) continue;
      out.push_back(entry);
    }
  };
  take(user);
  take(inner);
  return out;
}

jsonv::Array FilterTablesByName(const jsonv::Array& entries, std::string_view pattern) {
  if (pattern.empty()) return entries;
  std::u32string needle = LowerRunes(pattern);
  jsonv::Array out;
  for (const auto& entry : entries) {
    std::string name = TableFieldText(entry, "name");
    // An entry without a name is dropped here, though an empty pattern above keeps it.
    if (name.empty()) continue;
    if (LowerRunes(name).find(needle) != std::u32string::npos) out.push_back(entry);
  }
  return out;
}

bool HasWildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::u32string p = LowerRunes(pattern);
  std::u32string s = LowerRunes(name);
  // Greedy matching with one back-track point (the last "*"): linear in
  // practice and never exponential.
  size_t pi = 0, si = 0;
  size_t star = std::u32string::npos, mark = 0;
  while (si < s.size()) {
    // The star is tested before the literal comparison, so that a "*" in the name cannot use it up
    // as an ordinary character. It first matches nothing, and `mark` remembers where its run
    // begins.
    if (pi < p.size() && p[pi] == U'*') {
      star = pi++;
      mark = si;
    } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == s[si])) {
      ++pi;
      ++si;
    } else if (star != std::u32string::npos) {
      // On a mismatch the last star takes one more character and the rest of the pattern starts
      // again. For "a*c" against "abcc" the star takes "b", then also the first "c", and the last
      // "c" ends the match.
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == U'*') ++pi;
  // The name is used up; what is left of the pattern may only be stars, since "?" needs a
  // character.
  return pi == p.size();
}

jsonv::Array FindTablesByName(const jsonv::Array& entries, std::string_view pattern) {
  if (!HasWildcard(pattern)) return FilterTablesByName(entries, pattern);
  jsonv::Array out;
  for (const auto& entry : entries) {
    std::string name = TableFieldText(entry, "name");
    if (!name.empty() && WildcardMatch(pattern, name)) out.push_back(entry);
  }
  return out;
}

std::string TrimWildcards(std::string_view pattern) {
  auto trim = [](std::string_view s, char c) {
    while (!s.empty() && s.front() == c) s.remove_prefix(1);
    while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return s;
  };
  return std::string(trim(trim(pattern, '*'), '?'));
}

std::vector<TableListItem> BuildTableListItems(const jsonv::Array& entries) {
  std::vector<TableListItem> rows;
  rows.reserve(entries.size());
  auto first = [](const jsonv::Value& e, std::string_view a, std::string_view b) {
    std::string t = TableFieldText(e, a);
    if (t.empty()) t = TableFieldText(e, b);
    return t.empty() ? std::string("-") : t;
  };
  for (const auto& e : entries) {
    std::string name = TableFieldText(e, "name");
    rows.push_back({name.empty() ? "-" : name, first(e, "createBy", "createdBy"), first(e, "createTime", "createdAt")});
  }
  return rows;
}

jsonv::Value TableListItemRecord(const TableListItem& item) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("name", item.name);
  o.set("creator", item.creator);
  o.set("create_date", item.create_date);
  return o;
}

jsonv::Value TableListItemMap(const TableListItem& item) {
  jsonv::Value v = TableListItemRecord(item);
  // As a map the row's keys are written in sorted order (create_date, creator, name), not in the
  // order they were set.
  v.as_object().set_record(false);
  return v;
}

// With 45 rows of 20 a page, page 3 gives [40, 45) and page 4 gives [45, 45). The clamps must
// yield a page of at least 1 and a size above 0, because page - 1 is cast to unsigned and the size
// is a divisor.
PageSpan PageBounds(int64_t page, int64_t page_size, size_t total) {
  page = ClampPage(page);
  page_size = ClampPageSize(page_size);
  // (page - 1) * size can leave the 64-bit range; compare by division first.
  uint64_t skip_pages = static_cast<uint64_t>(page - 1);
  uint64_t size = static_cast<uint64_t>(page_size);
  PageSpan span;
  if (skip_pages > total / size) {
    span.start = total;
  } else {
    // Here skip_pages is at most total / size, so the product cannot exceed total and cannot
    // overflow.
    span.start = std::min<uint64_t>(skip_pages * size, total);
  }
  span.end = std::min<uint64_t>(span.start + size, total);
  return span;
}

}  // namespace data
