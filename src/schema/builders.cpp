#include "schema/schema.h"

namespace schema {

std::vector<Parameter> WithPaging(std::vector<Parameter> ps, std::string page_description,
                                  std::string size_description) {
  ps.push_back(
      {.name = "page", .type = "integer", .description = std::move(page_description), .default_value = jsonv::Value(1)});
  ps.push_back({.name = "page-size",
                .type = "integer",
                .description = std::move(size_description),
                .default_value = jsonv::Value(20)});
  return ps;
}

jsonv::Value TypeMap(std::initializer_list<std::pair<const char*, const char*>> fields) {
  jsonv::Object m = jsonv::Object::Map();
  for (const auto& [key, type] : fields) m.set(key, type);
  return jsonv::Value(std::move(m));
}

}  // namespace schema
