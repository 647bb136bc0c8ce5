#pragma once
// A decoded JSON value as text that shows every detail two readers must agree
// on: the kind of each object (record or map), member order, and the value
// and literal text of each number (infinities as +Inf and -Inf). Shared by the reader tests and the fuzz
// target that compares the two readers.
#include <cmath>
#include <string>

#include "jsonv/json.h"

namespace testsupport {

inline std::string DescribeJson(const jsonv::Value& v) {
  switch (v.kind()) {
    case jsonv::Kind::Double: {
      const double d = v.as_double();
      const std::string value = std::isinf(d) ? (d > 0 ? "+Inf" : "-Inf") : jsonv::FormatFloat(d);
      return "n(" + value + "|" + v.literal() + ")";
    }
    case jsonv::Kind::String:
      return "s" + jsonv::Quote(v.as_string());
    case jsonv::Kind::Array: {
      std::string out = "[";
      for (const auto& item : v.as_array()) out += DescribeJson(item) + ",";
      return out + "]";
    }
    case jsonv::Kind::Object: {
      std::string out = v.as_object().is_record() ? "R{" : "M{";
      for (const auto& m : v.as_object().members()) out += jsonv::Quote(m.first) + ":" + DescribeJson(m.second) + ",";
      return out + "}";
    }
    default:
      return jsonv::Write(v);
  }
}

}  // namespace testsupport
