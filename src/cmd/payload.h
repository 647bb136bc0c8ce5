#pragma once
// Reading back the members of a payload (table renderers, merged input).
#include <string>
#include <string_view>

#include "jsonv/value.h"

namespace cmd {

// The member's text; "" when it is absent or not a text.
inline std::string TextOf(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}
// The same for a value that may not be an object ("" then).
inline std::string TextOf(const jsonv::Value& m, std::string_view key) {
  const jsonv::Value* v = m.get(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

}  // namespace cmd
