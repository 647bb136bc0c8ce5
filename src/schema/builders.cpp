/*
 * Turns key and type-word pairs into the JSON map a command registers as output schema.
 */
#include "schema/schema.h"

namespace schema {

jsonv::Value TypeMap(std::initializer_list<std::pair<const char*, const char*>> fields) {
  jsonv::Object m = jsonv::Object::Map();
  for (const auto& [key, type] : fields) m.set(key, type);
  return jsonv::Value(std::move(m));
}

}  // namespace schema
