/*
 * Reads a list of texts from a JSON object and keeps absent apart from empty: a missing or null
 * member gives nullopt, while [] gives an empty vector.
 */
#include "task/text_list.h"

#include "jsonv/members.h"

namespace task {

tl::expected<std::optional<std::vector<std::string>>, std::string> TextList(const jsonv::Object& o,
                                                                            std::string_view key) {
  auto mismatch = [&](const jsonv::Value& v, const char* want) {
    return tl::unexpected(jsonv::Mismatch(v, key, want));
  };
  const jsonv::Value* v = o.find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_array()) return mismatch(*v, "[]string");
  std::vector<std::string> out;
  for (const auto& item : v->as_array()) {
    if (!item.is_string() && !item.is_null()) return mismatch(item, "string");
    // A null item keeps its place, so positions still match the server's list.
    out.push_back(item.is_string() ? item.as_string() : std::string());
  }
  return out;
}

}  // namespace task
