/*
 * Checks the exact text DefaultText gives, both for values parsed from JSON and for values built
 * in code. Lists and maps are written recursively, with map keys sorted and null shown as <nil>.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "output/text_form.h"

namespace output {
namespace {

TEST(DefaultText, DecodedValues) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"("text")", "text"},
      {"true", "true"},
      {"false", "false"},
      {"null", "<nil>"},
      {"1234567", "1.234567e+06"},
      {"[]", "[]"},
      {"{}", "map[]"},
      {R"(["a","b c",1])", "[a b c 1]"},
      {R"({"a":1,"b":[true,null]})", "map[a:1 b:[true <nil>]]"},
      {R"({"z":{"y":"v","x":2.5},"a":[]})", "map[a:[] z:map[x:2.5 y:v]]"},
      // Beyond the largest double: as written, never as an infinity.
      {"1e400", "1e400"},
      {R"({"a":[-1.5E+309]})", "map[a:[-1.5E+309]]"},
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.json);
    // Stops before the dereference below if a case's JSON does not parse.
    ASSERT_TRUE(v) << c.json;
    EXPECT_EQ(DefaultText(*v), c.want) << c.json;
  }
}

TEST(DefaultText, ProgramValues) {
  EXPECT_EQ(DefaultText(jsonv::Value(42)), "42");
  auto rec = jsonv::Object::Record();
  // Added in the order "z", "a", so the expected "a" first shows that records are sorted as well.
  rec.set("z", 1);
  rec.set("a", "x");
  EXPECT_EQ(DefaultText(rec), "map[a:x z:1]");
}

}  // namespace
}  // namespace output
