// The JSON writer against the reader: whatever parses must write and parse
// back to an equal value, compact and indented, maps and records alike. A
// number beyond the largest double reads as an infinity, which the writer
// writes as null: for a value holding one, the round trip must hold from its
// written text on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jsonv/json.h"

namespace {

void Check(const jsonv::Value& v, jsonv::WriteOptions wo, jsonv::ParseOptions po) {
  const std::string text = jsonv::Write(v, wo);
  auto back = jsonv::Parse(text, po);
  if (!back) {
    std::fprintf(stderr, "written text does not parse: %s\n", back.error().c_str());
    abort();
  }
  if (!(*back == v)) {
    std::fprintf(stderr, "round trip changed the value\n");
    abort();
  }
  // Writing is deterministic: the value read back writes the same text.
  if (jsonv::Write(*back, wo) != text) {
    std::fprintf(stderr, "second write differs\n");
    abort();
  }
}

bool HoldsInfinity(const jsonv::Value& v) {
  if (v.is_double()) return std::isinf(v.as_double());
  if (v.is_array()) {
    for (const auto& item : v.as_array()) {
      if (HoldsInfinity(item)) return true;
    }
  }
  if (v.is_object()) {
    for (const auto& m : v.as_object().members()) {
      if (HoldsInfinity(m.second)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool records : {false, true}) {
    jsonv::ParseOptions po;
    po.objects_as_records = records;
    auto v = jsonv::Parse(text, po);
    if (!v) {
      if (v.error().empty()) abort();
      continue;
    }
    if (HoldsInfinity(*v)) {
      v = jsonv::Parse(jsonv::Write(*v), po);
      if (!v || HoldsInfinity(*v)) abort();
    }
    Check(*v, {.indent = false, .escape_html = true}, po);
    Check(*v, {.indent = true, .escape_html = false}, po);
  }
  return 0;
}
