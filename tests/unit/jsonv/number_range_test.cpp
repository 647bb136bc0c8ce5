// A number beyond the largest double (1e400) reads as the infinity of its
// sign in both readers, wherever it stands, so that a member nothing reads
// never fails the text; every other fault of the text still does, and the
// readers of fields refuse it by their own rules.
#include <string>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "jsonv/members.h"
#include "jsonv/reader.h"
#include "support/json_describe.h"

namespace {

using jsonv::detail::ReadStatus;
using testsupport::DescribeJson;

const jsonv::detail::ReadLimits kLimits{.objects_as_records = true, .max_depth = jsonv::kMaxDepth,
                                        .max_values = jsonv::kMaxValues};

// A number nearer to zero than the smallest double and a byte that is not
// UTF-8 send a text to the library reader, which then reads it mended.
const char* const kToTheLibrary = "1e-400,\"caf\xe9\"";

std::string Describe(const std::string& text) {
  auto v = jsonv::Parse(text, {.objects_as_records = true});
  return v ? DescribeJson(*v) : "error: " + v.error();
}

TEST(NumberRange, BeyondTheLargestDoubleReadsAsAnInfinityInBothReaders) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"1e400", "n(+Inf|1e400)"},
      {"-1e400", "n(-Inf|-1e400)"},
      {"1.7976931348623159e308", "n(+Inf|1.7976931348623159e308)"},
      {"1" + std::string(400, '0'), "n(+Inf|1" + std::string(400, '0') + ")"},
      {"-0.001e99999999999999999999", "n(-Inf|-0.001e99999999999999999999)"},
      // The largest double itself, and what rounds to it, are numbers as usual.
      {"1.7976931348623158e308", "n(1.7976931348623157e+308|1.7976931348623158e308)"},
      {R"({"a":1,"big":1e400,"small":-1.5E+309,"b":2})",
       R"(R{"a":n(1|1),"big":n(+Inf|1e400),"small":n(-Inf|-1.5E+309),"b":n(2|2),})"},
      // Among other numbers, and beside texts and names that look like numbers.
      {R"([1,"2e400",[3e400,4],{"5e400":-6e400,"x":null},7.5,8e400])",
       R"([n(1|1),s"2e400",[n(+Inf|3e400),n(4|4),],R{"5e400":n(-Inf|-6e400),"x":null,},n(7.5|7.5),n(+Inf|8e400),])"},
      // A repeated name: the last value, at the place of the first.
      {R"({"k":1e400,"j":true,"k":-1e400})", R"(R{"k":n(-Inf|-1e400),"j":true,})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    auto fast = jsonv::detail::Read(c.text, kLimits);
    ASSERT_EQ(fast.status, ReadStatus::Ok);
    EXPECT_EQ(DescribeJson(fast.value), c.want);
    auto lib = jsonv::detail::LibraryRead(c.text, kLimits);
    ASSERT_TRUE(lib) << lib.error();
    EXPECT_EQ(DescribeJson(*lib), c.want);
    EXPECT_EQ(Describe(c.text), c.want);
    // The same among what only the library reader takes.
    const std::string there = "[" + c.text + "," + kToTheLibrary + "]";
    EXPECT_EQ(jsonv::detail::Read(there, kLimits).status, ReadStatus::NotTaken);
    EXPECT_EQ(Describe(there), "[" + c.want + "," + Describe("1e-400") + "," + Describe("\"caf\xe9\"") + ",]");
  }
}

TEST(NumberRange, FaultsAroundItStillFail) {
  const std::string texts[] = {
      "[1e400,]", R"({"a":1e400)", "1e400x", "[1e400 1]", "[-1e400.]", "[1e400e5]", R"({"a":1e400,})",
      "[--1e400]", "1e400,", R"({1e400:1})", "[1e400]]", "[true-1e400]", "[1e400-1e400]", "[+1e400]",
      "[.1e400]", "[01e400]", "[1e400.5]", "[nul1e400]",
  };
  for (const auto& text : texts) {
    for (const std::string& t : {text, "[" + std::string(kToTheLibrary) + "," + text + "]"}) {
      SCOPED_TRACE(t);
      EXPECT_NE(jsonv::detail::Read(t, kLimits).status, ReadStatus::Ok);
      EXPECT_FALSE(jsonv::detail::LibraryRead(t, kLimits));
      EXPECT_FALSE(jsonv::Parse(t));
    }
  }
}

TEST(NumberRange, NestingAndTheCapOnValuesStillCount) {
  for (const std::string inner : {"1e400", "1e400,1e-400"}) {
    SCOPED_TRACE(inner);
    const std::string at_limit =
        std::string(jsonv::kMaxDepth, '[') + inner + std::string(jsonv::kMaxDepth, ']');
    EXPECT_TRUE(jsonv::Parse(at_limit));
    auto deeper = jsonv::Parse("[" + at_limit + "]");
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error(), "exceeded max depth");
    // Three values, and the list.
    const std::string list = "[" + inner + ",-2e400]";
    const size_t values = inner == "1e400" ? 3 : 4;
    EXPECT_TRUE(jsonv::Parse(list, {.max_values = values}));
    auto over = jsonv::Parse(list, {.max_values = values - 1});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), "too many values: more than " + std::to_string(values - 1) + " in one JSON text");
  }
}

// The library reader reads the text with such numbers replaced: its errors
// still name the places of the text as sent.
TEST(NumberRange, LibraryErrorsNameThePlacesOfTheTextAsSent) {
  auto with = jsonv::detail::LibraryRead("[1e400,-1e400,1e-400,\n x]", kLimits);
  auto without = jsonv::detail::LibraryRead("[1e300,-1e300,1e-400,\n x]", kLimits);
  ASSERT_FALSE(with);
  ASSERT_FALSE(without);
  EXPECT_EQ(with.error(), without.error());
}

// What a member's reader makes of it: no whole number, so the member
// readers that want one refuse it; those that keep a number as text keep it
// as written.
TEST(NumberRange, MemberReadersApplyTheirOwnRules) {
  auto v = jsonv::Parse(R"({"n":1e400,"m":-1e400})");
  ASSERT_TRUE(v) << v.error();
  const jsonv::Object& o = v->as_object();
  for (const char* key : {"n", "m"}) {
    SCOPED_TRACE(key);
    const jsonv::Value& n = *o.find(key);
    EXPECT_EQ(jsonv::WholeNumber(n), std::nullopt);
    EXPECT_EQ(jsonv::WholeNumber(n, jsonv::Fraction::Drop), std::nullopt);
    int64_t i = 7;
    auto st = jsonv::ReadInt(o, key, i);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), std::string("cannot unmarshal number into field ") + key + " of type int");
    EXPECT_EQ(i, 7);
    std::string text;
    ASSERT_TRUE(jsonv::ReadTextOrNumber(o, key, text));
    EXPECT_EQ(text, key == std::string("n") ? "1e400" : "-1e400");
    bool b = false;
    EXPECT_FALSE(jsonv::ReadBool(o, key, b));
  }
}

// The floating value a field reads: none for such a number, as for a value
// of another kind; a member kept whole is refused when it holds one.
TEST(NumberRange, FloatingFieldsRefuseThem) {
  auto v = jsonv::Parse(R"({"n":1e400,"m":-1e400,"x":1.5,"i":7,"s":"1","l":[1,[{"z":-1e400}]],"k":[1,{"z":2}]})");
  ASSERT_TRUE(v) << v.error();
  const jsonv::Object& o = v->as_object();
  EXPECT_EQ(jsonv::Float64(*o.find("n")), std::nullopt);
  EXPECT_EQ(jsonv::Float64(*o.find("m")), std::nullopt);
  EXPECT_EQ(jsonv::Float64(*o.find("x")), 1.5);
  EXPECT_EQ(jsonv::Float64(*o.find("i")), 7.0);
  EXPECT_EQ(jsonv::Float64(*o.find("s")), std::nullopt);
  EXPECT_EQ(jsonv::Float64(jsonv::Value(3)), 3.0);
  for (const char* key : {"n", "l"}) {
    jsonv::Value out = "before";
    auto st = jsonv::ReadAny(o, key, out);
    ASSERT_FALSE(st) << key;
    EXPECT_EQ(st.error(), std::string("cannot unmarshal number into field ") + key + " of type float64");
    EXPECT_EQ(out, jsonv::Value("before"));
  }
  jsonv::Value out;
  ASSERT_TRUE(jsonv::ReadAny(o, "k", out));
  EXPECT_EQ(jsonv::Write(out), R"([1,{"z":2}])");
  out = "kept";
  ASSERT_TRUE(jsonv::ReadAny(o, "absent", out));
  EXPECT_EQ(out, jsonv::Value("kept"));
}

// Text read whole into floating numbers refuses such a number as the library
// reader words it, whichever reader meets it first and wherever it stands;
// a number nearer to zero than the smallest double still reads as zero.
TEST(NumberRange, RefusedWhereTheTextIsReadWhole) {
  const std::string digits = "1" + std::string(400, '0');
  struct Case {
    std::string text;
    std::string number;  // quoted in the error
  } cases[] = {
      {"1e400", "1e400"},
      {R"({"a":[1,-1.5E+309]})", "-1.5E+309"},
      {"[" + digits + "]", digits},
      {"[1e-400,1e400]", "1e400"},
      {"[\"caf\xe9\",1e400,x]", "1e400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto v = jsonv::Parse(c.text, {.refuse_beyond_double = true});
    ASSERT_FALSE(v);
    EXPECT_EQ(v.error(), "[json.exception.out_of_range.406] number overflow parsing '" + c.number + "'");
    // Read as infinities otherwise.
    if (c.text.find('x') == std::string::npos) {
      EXPECT_TRUE(jsonv::Parse(c.text));
    }
  }
  auto small = jsonv::Parse("[1e-400]", {.refuse_beyond_double = true});
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(jsonv::Write(*small), "[0]");
}

}  // namespace
