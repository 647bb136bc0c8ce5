/*
 * Pins down the exact text jsonv writes and which texts it takes or refuses. The write tests
 * compare output with literals, for single numbers and strings as well as nested values; the parse
 * tests mostly write a parsed value, parse that again and compare, so a change in either direction
 * shows up.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"

namespace {

TEST(JsonWrite, FloatForms) {
  struct Case {
    double in;
    const char* out;
  } cases[] = {
      {0, "0"},          {1, "1"},          {1000000, "1000000"}, {0.1, "0.1"},
      {1e20, "100000000000000000000"},      {1e21, "1e+21"},      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"}, {0.000001, "0.000001"}, {-2.5, "-2.5"}, {123456789.125, "123456789.125"}, {-0.0, "0"}, {5e-324, "5e-324"},
  };
  for (const auto& c : cases) EXPECT_EQ(jsonv::FormatFloat(c.in), c.out) << c.in;
}

TEST(JsonWrite, MapsSortedRecordsInOrderAndEscapes) {
  jsonv::Object rec = jsonv::Object::Record();
  rec.set("zeta", 1).set("alpha", "<a&b>");
  jsonv::Object map;
  map.set("b", true).set("a", nullptr).set("\xE4\xB8\xAD", "\xE4\xB8\xAD\xE2\x80\xA8");
  rec.set("m", map);
  EXPECT_EQ(jsonv::Write(rec),
            R"({"zeta":1,"alpha":"\u003ca\u0026b\u003e","m":{"a":null,"b":true,"中":"中\u2028"}})");
  EXPECT_EQ(jsonv::Write(jsonv::Value(jsonv::Array{}), {.indent = true}), "[]");
  EXPECT_EQ(jsonv::Write(jsonv::Value(map), {.indent = true}),
            "{\n  \"a\": null,\n  \"b\": true,\n  \"中\": \"中\\u2028\"\n}");
  EXPECT_EQ(jsonv::Quote("\x01\xff"), "\"\\u0001\\ufffd\"");
}

// A text bounded by max_size: whole when it fits, else cut short as it
// would have begun, a few bytes past the bound (an escape, or a separator,
// a line's indent and a literal).
TEST(JsonWrite, StopsPastTheMostBytes) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("plain", "abcdefgh").set("<&>", "x<y\x01\xE4\xB8\xAD\xff").set("n", jsonv::Array{1, 2.5, nullptr, true});
  o.set("in", jsonv::Object::Map().set("b", jsonv::Array{}).set("a", jsonv::Object::Map()));
  const jsonv::Value v(o);
  for (const bool indent : {false, true}) {
    const std::string whole = jsonv::Write(v, {.indent = indent});
    for (size_t max = 0; max <= whole.size() + 1; ++max) {
      std::string out = "[";  // the text goes after what stands there
      const bool fits = jsonv::WriteTo(out, v, {.indent = indent, .max_size = max});
      // The "[" already in out counts towards max_size, so a text of n bytes fits only from max =
      // n + 1 on. The loop runs to that value to see both outcomes.
      EXPECT_EQ(fits, whole.size() + 1 <= max) << max;
      EXPECT_EQ(out.compare(1, std::string::npos, whole, 0, out.size() - 1), 0) << max << ": " << out;
      if (!fits) {
        EXPECT_TRUE(out.size() > max && out.size() <= max + 16) << max << ": " << out.size();
      }
    }
  }
}

TEST(JsonParse, RejectsBomDepthAndTrailingText) {
  EXPECT_FALSE(jsonv::Parse("\xEF\xBB\xBF{}"));
  EXPECT_FALSE(jsonv::Parse("{} x"));
  EXPECT_FALSE(jsonv::Parse(std::string(jsonv::kMaxDepth + 1, '[') + std::string(jsonv::kMaxDepth + 1, ']')));
  EXPECT_TRUE(jsonv::Parse(std::string(100, '[') + std::string(100, ']')));
}

TEST(JsonParse, NulByteIsNotTheEndOfInput) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL; as a plain C string, "{}\0" would shrink to the
  // valid text {}.
  for (const std::string& text : {"-9\0garbage"s, "{}\0"s, "\0"s, "[1,\0 2]"s, "\"a\0b\""s}) {
    auto v = jsonv::Parse(text);
    ASSERT_FALSE(v) << jsonv::Write(*v);
    EXPECT_EQ(v.error(), "invalid character '\\x00' in JSON text");
  }
}

TEST(JsonParse, WriteReadWriteIsStable) {
  // The first write may respell the input, as 1e-0 becomes 1, so stability is asked only from that
  // output on.
  const char* text = "[0.2,1e-0,5e-324,-1.5E+2,-1.510e-324,-0,1e21,123456789012345678]";
  auto v = jsonv::Parse(text);
  ASSERT_TRUE(v);
  std::string once = jsonv::Write(*v);
  auto again = jsonv::Parse(once);
  ASSERT_TRUE(again);
  EXPECT_EQ(jsonv::Write(*again), once);
}

TEST(JsonParse, NumbersKeepLiteralAndRoundTrip) {
  auto v = jsonv::Parse(R"({"b":1234567,"a":[1.50,-3e2,true,null,"x"],"b":2})");
  ASSERT_TRUE(v) << v.error();
  const jsonv::Value* b = v->get("b");
  ASSERT_TRUE(b && b->is_double());
  EXPECT_EQ(b->literal(), "2");
  EXPECT_EQ(v->get("a")->as_array()[0].literal(), "1.50");
  EXPECT_EQ(jsonv::Write(*v), R"({"a":[1.5,-300,true,null,"x"],"b":2})");
  auto again = jsonv::Parse(jsonv::Write(*v));
  ASSERT_TRUE(again);
  // Equality ignores the spelling of numbers: one side holds the literal 1.50, the other 1.5.
  EXPECT_EQ(*again, *v);
  EXPECT_EQ(v->get_ci("B"), b);
}

}  // namespace
