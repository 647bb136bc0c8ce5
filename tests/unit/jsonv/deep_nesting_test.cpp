// Values nested as deep as the reader accepts must pass through every
// recursive walk (writer, copy, comparison, text form, destruction) without
// running out of stack, also in the sanitizer build.
#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"
#include "output/text_form.h"

namespace {

std::string Nested(int depth, bool objects) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += objects ? "{\"k\":" : "[";
  s += "1";
  for (int i = 0; i < depth; ++i) s += objects ? "}" : "]";
  return s;
}

TEST(DeepNesting, DeepestAcceptedValueSurvivesEveryWalk) {
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    const std::string text = Nested(jsonv::kMaxDepth, objects);
    auto v = jsonv::Parse(text);
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(jsonv::Write(*v), text);
    EXPECT_FALSE(jsonv::Write(*v, {.indent = true}).empty());
    jsonv::Value copy = *v;
    EXPECT_TRUE(copy == *v);
    EXPECT_FALSE(output::DefaultText(*v).empty());
  }
}

TEST(DeepNesting, OneLevelDeeperIsRefused) {
  EXPECT_FALSE(jsonv::Parse(Nested(jsonv::kMaxDepth + 1, false)));
  EXPECT_FALSE(jsonv::Parse(Nested(100000, true)));
}

}  // namespace
