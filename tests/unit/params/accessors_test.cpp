/*
 * Pins how the params accessors read loosely typed values from a jsonv map, and how a page hint
 * and trimmed text come out. The tests run tables of key or payload against the exact result, and
 * a failed row names its key or key count where one is streamed. Decode supplies maps of decoded
 * JSON, while `set` adds values built in C++, since the two kinds of number are not treated alike
 * everywhere.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "jsonv/json.h"
#include "params/accessors.h"
#include "params/text.h"

namespace {

// Callers pass the text of a valid JSON object: the expectation records a failed parse but does
// not stop the helper, which goes on to read the value.
jsonv::Object Decode(const std::string& text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v->as_object();
}

TEST(StrFromMap, TextForms) {
  // The number rows sit on both sides of the limit: -9007199254740992 is exactly -2^53 and keeps
  // its digits, while 9007199254740994 is 2^53 + 2 and takes exponent form. A null is empty text
  // on its own but <nil> inside a list.
  jsonv::Object m = Decode(R"({
    "s": "abc", "n": null, "small": 123456, "big": 1234567, "neg": -9007199254740992,
    "beyond": 9007199254740994, "frac": 2.5, "tiny": 0.00001, "e22": 1e22, "t": true,
    "list": ["a", 1234567, null, 1.5], "obj": {"b": 2, "a": "x"}, "empty": ""})");
  m.set("flag_int", 42);
  struct Case {
    const char* key;
    const char* want;
  } cases[] = {
      {"s", "abc"},
      {"missing", ""},
      {"n", ""},
      {"small", "123456"},
      // Whole numbers within +-2^53 go into requests as integers, not 1.234567e+06.
      {"big", "1234567"},
      {"neg", "-9007199254740992"},
      {"beyond", "9.007199254740994e+15"},
      {"frac", "2.5"},
      {"tiny", "1e-05"},
      {"e22", "1e+22"},
      {"t", "true"},
      {"list", "[a 1234567 <nil> 1.5]"},
      {"obj", "map[a:x b:2]"},
      {"empty", ""},
      {"flag_int", "42"},
  };
  for (const auto& c : cases) EXPECT_EQ(params::StrFromMap(m, c.key), c.want) << c.key;
}

TEST(IntFromMerged, Kinds) {
  // The fallback is 1 in every row, so a want of 1 means the value was not used, as with the
  // numeric text "5". Fractions are cut toward zero: -2.9 gives -2, where rounding down would give
  // -3. 1e30 does not fit an int64_t and gives the minimum, not the fallback.
  jsonv::Object m = Decode(R"({"page": 2.7, "neg": -2.9, "text": "3", "num_text": "5", "b": true,
                               "null": null, "huge": 1e30, "whole": 40})");
  m.set("flag", 7);
  struct Case {
    const char* key;
    int64_t want;
  } cases[] = {
      {"page", 2},
      {"neg", -2},
      {"text", 1},
      {"num_text", 1},
      {"b", 1},
      {"null", 1},
      {"missing", 1},
      {"huge", std::numeric_limits<int64_t>::min()},
      {"whole", 40},
      {"flag", 7},
  };
  for (const auto& c : cases) EXPECT_EQ(params::IntFromMerged(m, c.key, 1), c.want) << c.key;
}

TEST(StringSliceFromMerged, FirstKeyThatYieldsItems) {
  jsonv::Object m = Decode(R"({"mixed": ["a", "", 3, "b"], "comma": "a,b", "none": ["", 1],
                               "empty": "", "n": 5})");
  m.set("flag_list", jsonv::Value(jsonv::Array{"x", "", "y"}));
  using V = std::vector<std::string>;
  // Keys are tried in order until one yields a non-empty string. In the third row "none" holds
  // just "" and 1, "empty" is blank and "n" is a number, so "comma" answers; its text becomes one
  // item and is not split at the comma.
  struct Case {
    std::vector<std::string> keys;
    V want;
  } cases[] = {
      {{"mixed"}, {"a", "b"}},
      {{"comma"}, {"a,b"}},
      {{"none", "empty", "n", "comma"}, {"a,b"}},
      {{"missing", "flag_list"}, {"x", "y"}},
      {{"none", "empty"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(params::StringSliceFromMerged(m, c.keys), c.want) << c.keys.size();
}

TEST(PaginationHint, Lines) {
  // Takes Values rather than ints so that a row can pass 45.0 and keep it distinct from 45.
  auto payload = [](jsonv::Value total, jsonv::Value page, jsonv::Value size) {
    jsonv::Object o;
    o.set("total", std::move(total)).set("page", std::move(page)).set("page_size", std::move(size));
    return o;
  };
  // Pages round up: 45 at 20 a page makes 3. A size of 0 gives the same count as 20, and page 0 at
  // size 50 shows as page 1. Page 5 of 3 is printed as given, without the hint for a next page.
  struct Case {
    jsonv::Object m;
    std::string want;
  } cases[] = {
      {payload(45, 1, 20), "共 45 条，第 1/3 页，使用 --page 2 查看下一页\n"},
      {payload(45, 3, 20), "共 45 条，第 3/3 页\n"},
      {payload(0, 1, 20), ""},
      {payload(-3, 1, 20), ""},
      {payload(45, 1, 0), "共 45 条，第 1/3 页，使用 --page 2 查看下一页\n"},
      {payload(45, 0, 50), "共 45 条，第 1/1 页\n"},
      {payload(45, 5, 20), "共 45 条，第 5/3 页\n"},
      // Only plain integers count: a decoded number is no page total.
      {payload(45.0, 1, 20), ""},
      {jsonv::Object(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(params::PaginationHint(c.m), c.want);
  EXPECT_EQ(params::PaginationHint(jsonv::Value("x")), "");
}

TEST(TrimSpace, AsciiAndUnicodeSpacesButNotBOM) {
  EXPECT_EQ(params::TrimSpace(" \t\r\n\v\fa b\n"), "a b");
  EXPECT_EQ(params::TrimSpace("\xE2\x80\x80\xE2\x80\xA8x\xE3\x80\x80\xC2\x85"), "x");
  // The BOM stays in front while the blank at the end goes, so input that starts with a BOM still
  // carries it after trimming.
  EXPECT_EQ(params::TrimSpace("\xEF\xBB\xBF{} "), "\xEF\xBB\xBF{}");
  EXPECT_EQ(params::TrimSpace("   "), "");
}

}  // namespace
