#pragma once
// The exact text Save writes for a record.

#include <string>
#include <string_view>

#include "config/config.h"

namespace config {

// One "key: value" line per key in record order (`language` left out), list
// items and tool entries on their own lines indented by two spaces.
std::string EncodeYAML(const Config& cfg);

// A text as a YAML scalar that reads back as the same text: bare where that is
// safe, in double quotes when it would read as another type or holds control
// characters, in single quotes otherwise.
std::string YAMLScalar(std::string_view text);

}  // namespace config
