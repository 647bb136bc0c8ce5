#pragma once
// Decoded JSON fixtures for the workflow catalogue's unit tables, members in
// the order of the text.
#include <gtest/gtest.h>

#include <string_view>

#include "jsonv/json.h"

namespace wdltest {

inline jsonv::Value Parse(std::string_view text) {
  auto v = jsonv::Parse(text, {.objects_as_records = true});
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : jsonv::Value();
}

inline jsonv::Object Obj(std::string_view text) {
  jsonv::Value v = Parse(text);
  EXPECT_TRUE(v.is_object()) << text;
  return v.is_object() ? v.as_object() : jsonv::Object();
}

}  // namespace wdltest
