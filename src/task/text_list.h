#pragma once
// A member of a server answer that is a list of texts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace task {

// The texts of o[key]: none when the member is absent or null; a null item
// reads as "". Anything but a list of texts does not decode.
tl::expected<std::optional<std::vector<std::string>>, std::string> TextList(const jsonv::Object& o,
                                                                            std::string_view key);

// A JSON list of the texts, in the container's order.
template <class Texts>
jsonv::Value TextArray(const Texts& texts) {
  jsonv::Array a;
  for (const auto& t : texts) a.emplace_back(t);
  return a;
}

}  // namespace task
