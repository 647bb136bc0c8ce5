/*
 * Checks how the flexible integer and string fields read raw JSON text, and how the integer reads
 * a parsed value. Tables pair each input with the value or the exact error text. Fields start from
 * a value no success row expects, so a read that succeeds without storing its result is caught.
 */
#include <gtest/gtest.h>

#include "data/flex.h"
#include "jsonv/json.h"

namespace {

// Quotes around a number are stripped, blanks outside quotes are trimmed, and fractions are cut
// toward zero, so 12.9 gives 12 and -3.7 gives -3. Empty text and null store 0 over the initial
// 99.
TEST(FlexInt, RawTextTable) {
  const std::pair<const char*, int64_t> ok[] = {
      {"15", 15},        {"15.0", 15},       {"\"15\"", 15},      {"\"15.7\"", 15},  {"\"\"", 0},
      {"null", 0},       {"\"null\"", 0},    {" 42 ", 42},        {"\"\"\"42\"\"\"", 42}, {"12.9", 12},
      {"-3.7", -3},      {"1e3", 1000},      {"+8", 8},           {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},    {"1e-400", 0},       {"", 0},
  };
  for (const auto& [raw, want] : ok) {
    data::FlexInt f(99);
    auto r = f.UnmarshalJSON(raw);
    ASSERT_TRUE(r) << raw << ": " << r.error();
    EXPECT_EQ(f.value, want) << raw;
  }
}

// Blanks inside quotes are refused although blanks around a bare number pass.
// 9223372036854775808.0 is one above INT64_MAX, the nearest value that has to fail.
TEST(FlexInt, RefusesNonNumbersAndOutOfRange) {
  const std::pair<const char*, const char*> bad[] = {
      {"true", "cannot parse \"true\" as integer"},
      {"\"abc\"", "cannot parse \"abc\" as integer"},
      {"\" 7 \"", "cannot parse \" 7 \" as integer"},
      {"\"+-5\"", "cannot parse \"+-5\" as integer"},
      // Outside the 64-bit range, NaN and infinities: refused, never wrapped.
      {"1e19", "integer \"1e19\" out of range"},
      {"-1e300", "integer \"-1e300\" out of range"},
      {"99999999999999999999", "integer \"99999999999999999999\" out of range"},
      {"1e400", "integer \"1e400\" out of range"},
      {"\"NaN\"", "integer \"NaN\" out of range"},
      {"\"-Inf\"", "integer \"-Inf\" out of range"},
      {"9223372036854775808.0", "integer \"9223372036854775808.0\" out of range"},
  };
  for (const auto& [raw, msg] : bad) {
    data::FlexInt f(7);
    auto r = f.UnmarshalJSON(raw);
    ASSERT_FALSE(r) << raw;
    EXPECT_EQ(r.error(), msg);
    EXPECT_EQ(f.value, 7) << "unchanged on error";
  }
}

TEST(FlexInt, FromParsedValues) {
  // Folds value and failure into one string, so both kinds of outcome compare in one line.
  auto dec = [](const char* json) {
    data::FlexInt f;
    auto v = jsonv::Parse(json);
    EXPECT_TRUE(v);
    auto r = data::FromJSON(*v, f);
    return r ? std::to_string(f.value) : "error: " + r.error();
  };
  EXPECT_EQ(dec("15"), "15");
  EXPECT_EQ(dec("\"15.7\""), "15");
  EXPECT_EQ(dec("null"), "0");
  EXPECT_EQ(dec("true"), "error: cannot parse \"true\" as integer");
  EXPECT_EQ(data::FlexInt(-4).ToJSON(), jsonv::Value(-4));
}

// Text that is neither a string nor null is kept as written, so [1, 2] keeps its inner blank.
TEST(FlexString, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"12", "12"}, {"null", ""}, {"\"a\\\"b\"", "a\"b"}, {"true", "true"}, {" \"x\" ", "x"}, {"[1, 2]", "[1, 2]"}, {"", ""},
  };
  for (const auto& [raw, want] : cases) {
    data::FlexString f("old");
    ASSERT_TRUE(f.UnmarshalJSON(raw)) << raw;
    EXPECT_EQ(f.value, want) << raw;
  }
  data::FlexString f;
  EXPECT_FALSE(f.UnmarshalJSON("\"unterminated"));
  EXPECT_EQ(jsonv::Write(data::FlexString("7").ToJSON()), "\"7\"");
}

}  // namespace
