// The fast reader builds exactly what the library reader builds for every
// text it takes (values, number literals, member order, repeated names), and
// leaves to the library every text it does not.
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/reader.h"
#include "support/json_describe.h"

namespace {

using jsonv::detail::ReadStatus;
using testsupport::DescribeJson;

// Gives the members k0 to k39, each holding its own number. With repeat, a 41st member names k7
// again with a text value, which both readers have to put in the place of the first k7.
std::string ManyMembers(bool repeat) {
  std::string s = "{";
  for (int i = 0; i < 40; ++i) s += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  if (repeat) s += "\"k7\":\"again\",";
  // Each member leaves a comma behind it, so the last comma is overwritten with the closing brace.
  s.back() = '}';
  return s;
}

TEST(JsonReader, TakesWhatTheLibraryTakesAndBuildsTheSame) {
  struct Case {
    std::string text;
    // False does not mean the text is bad: 1e-400 is valid and merely left to the library reader,
    // while 01 is malformed. True in turn covers strings with bytes that are not UTF-8.
    bool taken;  // by the fast reader
  } cases[] = {
      {"0", true}, {"-0", true}, {"1.50", true}, {"1E+5", true}, {"-1.5e-3", true}, {"5e-324", true},
      {"9223372036854775807", true}, {"-9223372036854775808", true}, {"9223372036854775808", true},
      {"18446744073709551615", true}, {"18446744073709551616", true}, {"-9223372036854775809", true},
      {"123456789012345678901234567890", true}, {"1e-400", false}, {"-2E-400", false},
      {"1e-99999999999999999999", false}, {"0.0001e312", true}, {"0e99999", true},
      // Beyond the largest double: infinities, whatever the form.
      {"1e400", true}, {"-1e400", true}, {"1.5E+309", true}, {"-0.001e99999999999999999999", true},
      {"1" + std::string(400, '0'), true}, {"[1e400,-1e400,\"1e400\"]", true}, {R"({"k":1e400,"k":2})", true},
      {"01", false}, {"1.", false}, {".5", false}, {"-", false}, {"+1", false}, {"1e", false},
      {R"("a\"b\\c\/d\b\f\n\r\t")", true}, {R"("\u00e9\u4e2d\ud83d\ude00\u0000")", true},
      {"\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\x7f\"", true}, {"\"\xc3\x28\"", true}, {"\"\xed\xa0\x80\"", true},
      {"\"\xf4\x90\x80\x80\"", true}, {"\"\xe0\x80\xaf\"", true}, {R"("\ud83d")", true}, {R"("\ude00")", true},
      {R"("\ud83dx")", true}, {R"("\ud83d\u12")", false}, {R"("\x")", false}, {"\"a\tb\"", false}, {"\"abc", false},
      {" \t\r\n[ 1 , { } , [ ] , \"\" , null , true , false ] \n", true}, {"[1,]", false}, {"{\"a\":1,}", false},
      {"[1 2]", false}, {"{\"a\" 1}", false}, {"{1:2}", false}, {"[1] x", false}, {"", false}, {"nul", false},
      {"truex", false}, {R"({"b":1,"a":{"c":[{}]},"b":2})", true}, {R"({"":1,"":{"x":null}})", true},
      {ManyMembers(false), true}, {ManyMembers(true), true},
      {R"({"z":{"y":[1,{"x":"w"}]},"a":[[],[[]]]})", true},
  };
  for (bool records : {false, true}) {
    // The flag decides whether members keep their order in the text or are sorted by name, so
    // repeated names are compared under both orders.
    const jsonv::detail::ReadLimits limits{.objects_as_records = records, .max_depth = jsonv::kMaxDepth,
                                           .max_values = jsonv::kMaxValues};
    for (const auto& c : cases) {
      auto fast = jsonv::detail::Read(c.text, limits);
      auto lib = jsonv::detail::LibraryRead(c.text, limits);
      EXPECT_EQ(fast.status == ReadStatus::Ok, c.taken) << c.text;
      // A text the fast reader declines has no value to compare, and what the library makes of it
      // is not checked here.
      if (fast.status != ReadStatus::Ok) continue;
      ASSERT_TRUE(lib) << c.text << ": " << lib.error();
      // The description shows each number's literal beside its value; comparing written text would
      // miss a lost literal, as 1.50 and 1.5 are written alike.
      EXPECT_EQ(DescribeJson(fast.value), DescribeJson(*lib)) << c.text;
    }
  }
}

TEST(JsonReader, NestingAtTheLimit) {
  // Exactly kMaxDepth nested lists still read; the extra pair of brackets below is the first depth
  // refused.
  const std::string ok = std::string(jsonv::kMaxDepth, '[') + std::string(jsonv::kMaxDepth, ']');
  const std::string deep = "[" + ok + "]";
  EXPECT_TRUE(jsonv::Parse(ok));
  auto v = jsonv::Parse(deep);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "exceeded max depth");
}

TEST(JsonReader, CapOnTheNumberOfValues) {
  struct Case {
    std::string text;
    // The cap is inclusive and counts containers as well as what they hold, but not member names:
    // [1,2,3] is four values, and the object with an empty list and an empty object is three.
    size_t most;
    bool ok;
  } cases[] = {
      {"[1,2,3]", 4, true},
      {"[1,2,3]", 3, false},
      {R"({"a":[],"b":{}})", 3, true},
      {R"({"a":[],"b":{}})", 2, false},
      // Beyond the fast reader: the library reader counts as well.
      {"[1e-400,1,2]", 4, true},
      {"[1e-400,1,2]", 3, false},
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.text, {.max_values = c.most});
    EXPECT_EQ(v.has_value(), c.ok) << c.text << " " << c.most;
    if (!v) {
      EXPECT_EQ(v.error(), "too many values: more than " + std::to_string(c.most) + " in one JSON text");
    }
  }
}

// Containers of more elements than kLargeContainer keep the buffer they
// were gathered in; nested in each other and among small ones, with their
// elements before and after the point where they take it, they read as
// every other container.
TEST(JsonReader, LargeContainersAmongOthers) {
  const size_t large = jsonv::detail::kLargeContainer;
  // Each element is the prefix followed by its index, so "" gives 0,1,2 and "-" gives -0,-1,-2.
  auto list = [](size_t n, const std::string& each) {
    std::string s = "[";
    for (size_t i = 0; i < n; ++i) s += (i ? "," : "") + each + std::to_string(i);
    return s + "]";
  };
  // After the n numbered members come "in" and a second "m0", so for n above zero the text has n +
  // 2 members but n + 1 distinct names. With n = large - 1 that is large + 1 members read and only
  // large kept once the repeat is merged.
  auto object = [](size_t n, const std::string& inner) {
    std::string s = "{";
    for (size_t i = 0; i < n; ++i) s += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return s + (n ? "," : "") + "\"in\":" + inner + ",\"m0\":\"again\"}";
  };
  // The sizes stand on both sides of kLargeContainer, the first list being the longest that still
  // counts as small. The mixed cases put large containers between small ones and inside each
  // other, where elements of an outer container are already gathered when an inner one begins.
  const std::string cases[] = {
      list(large, ""),
      list(large + 1, ""),
      "[1,[2]," + list(large + 1, "") + ",[3]," + list(2 * large, "-") + "]",
      object(large - 1, "[]"),
      object(large, "[]"),
      object(large + 1, object(large + 1, list(large + 1, ""))),
      object(3, "[" + object(large + 1, "{}") + ",[" + list(large + 1, "") + "]]"),
  };
  for (bool records : {false, true}) {
    const jsonv::detail::ReadLimits limits{.objects_as_records = records, .max_depth = jsonv::kMaxDepth,
                                           .max_values = jsonv::kMaxValues};
    for (const std::string& text : cases) {
      // These texts run to many elements, so the trace shows only the first 60 characters.
      SCOPED_TRACE(text.substr(0, 60));
      auto fast = jsonv::detail::Read(text, limits);
      // The fast reader has to take every one of these texts; falling back to the library would
      // leave its handling of large containers untested.
      ASSERT_EQ(fast.status, ReadStatus::Ok);
      auto lib = jsonv::detail::LibraryRead(text, limits);
      ASSERT_TRUE(lib) << lib.error();
      EXPECT_EQ(DescribeJson(fast.value), DescribeJson(*lib));
    }
  }
}

}  // namespace
