#pragma once
// Reading what a --output json run printed.
#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"

namespace testsupport {

// The printed JSON; null (and a failed expectation) when it is not JSON.
inline jsonv::Value ParseOut(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

// The CLI code of an error envelope; 0 when the output is none.
inline double Code(const jsonv::Value& out) {
  const jsonv::Value* e = out.get("error");
  if (e == nullptr || e->get("detail") == nullptr) return 0;
  const jsonv::Value* c = e->get("detail")->get("business_code");
  return c != nullptr && c->is_number() ? c->number() : 0;
}

}  // namespace testsupport
