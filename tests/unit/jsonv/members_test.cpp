#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/members.h"

namespace {

jsonv::Value J(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

// The two ways a decoded number becomes a whole number: only as written
// whole, or with its fraction dropped (counts and expiry seconds).
TEST(WholeNumber, RefuseOrDropTheFraction) {
  using jsonv::Fraction;
  using Read = std::optional<int64_t>;
  struct Case {
    const char* json;
    Read refuse, drop;
  } cases[] = {
      {"42", 42, 42},
      {"-7", -7, -7},
      {"9223372036854775807", INT64_MAX, std::nullopt},  // read through a double, 2^63 is out of range
      {"1.9", std::nullopt, 1},
      {"-1.9", std::nullopt, -1},
      {"1.0", std::nullopt, 1},
      {"1e3", std::nullopt, 1000},
      {"1e300", std::nullopt, std::nullopt},
      {"-9223372036854775808", INT64_MIN, INT64_MIN},
      {"\"3\"", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const jsonv::Value v = J(c.json);
    EXPECT_EQ(jsonv::WholeNumber(v), c.refuse) << c.json;
    EXPECT_EQ(jsonv::WholeNumber(v, Fraction::Drop), c.drop) << c.json;
  }
  EXPECT_EQ(jsonv::WholeNumber(jsonv::Value(int64_t{5}), Fraction::Drop), 5);  // an integer made in code
}

TEST(Mismatch, Texts) {
  EXPECT_EQ(jsonv::Mismatch(J("[1]"), "data.item", "object"),
            "cannot unmarshal array into field data.item of type object");
  EXPECT_EQ(jsonv::MismatchInto(J("1.5"), "an object"), "cannot unmarshal number into an object");
}

TEST(TextOf, OnlyTexts) {
  const jsonv::Value v = J(R"({"a":"x","b":1,"c":null})");
  EXPECT_EQ(jsonv::TextOf(v, "a"), "x");
  EXPECT_EQ(jsonv::TextOf(v.as_object(), "b"), "");
  EXPECT_EQ(jsonv::TextOf(v, "c"), "");
  EXPECT_EQ(jsonv::TextOf(v, "missing"), "");
  EXPECT_EQ(jsonv::TextOf(J("[1]"), "a"), "");
}

}  // namespace
