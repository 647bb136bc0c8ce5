/*
 * Checks the helpers that turn command-line texts into request values and sizes into display text.
 * Most tests are tables of input and exact result, with error messages compared word for word.
 * Parsing helpers return either a value or an error text, so the tables keep good and bad input
 * apart and the value is read only after success is asserted.
 */
#include <gtest/gtest.h>

#include "data/values.h"
#include "jsonv/json.h"

namespace {

// Pieces are split at commas and blank ones dropped: "a, ,b," loses the middle blank and the empty
// tail.
TEST(FilterValues, Table) {
  EXPECT_TRUE(data::FilterValues("").empty());
  EXPECT_TRUE(data::FilterValues(",").empty());
  EXPECT_TRUE(data::FilterValues("   ").empty());
  EXPECT_EQ(data::FilterValues("a, ,b,"), (std::vector<std::string>{"a", "b"}));
}

// Text without * or ? passes unchanged, so the dot in "a.b" stays unescaped. With a wildcard
// present, * becomes .*, ? becomes . and regex signs are escaped: "*.fq" gives ".*\.fq". Bytes
// that are not valid UTF-8 become U+FFFD.
TEST(WildcardToRegex, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.b", "a.b"},
      {"*.fq", ".*\\.fq"},
      {"s?_[1].gz", "s._\\[1\\]\\.gz"},
      {"样本*", "样本.*"},
      {"r?n", "r.n"},
      {"*a+(b)|{c}^$\\", ".*a\\+\\(b\\)\\|\\{c\\}\\^\\$\\\\"},
      {"*\xff", ".*\xEF\xBF\xBD"},
      {"?\xE6\xA0", ".\xEF\xBF\xBD\xEF\xBF\xBD"},  // a cut-off sequence: one U+FFFD per byte
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(data::WildcardToRegex(in), want) << in;
}

// One value goes under the single key as text, several go under the list key, and none leaves the
// object without either key.
TEST(ProcessOptions, ExclusiveAndCoexistent) {
  jsonv::Object one, two, none;
  data::ProcessExclusiveOption(one, {"a"}, "taskId", "taskIdList");
  data::ProcessExclusiveOption(two, {"a", "b"}, "taskId", "taskIdList");
  data::ProcessExclusiveOption(none, {}, "taskId", "taskIdList");
  EXPECT_EQ(jsonv::Write(jsonv::Value(one)), R"({"taskId":"a"})");
  EXPECT_EQ(jsonv::Write(jsonv::Value(two)), R"({"taskIdList":["a","b"]})");
  EXPECT_TRUE(none.empty());

  auto co = [](const char* opt) {
    jsonv::Object o;
    data::ProcessCoexistentOption(o, opt, "processId", "processVersion", " ");
    return jsonv::Write(jsonv::Value(o));
  };
  EXPECT_EQ(co("wf 1.0"), R"({"processId":"wf","processVersion":"1.0"})");
  EXPECT_EQ(co("wf"), R"({"processId":"wf"})");
  // Two blanks make the second piece empty, so processVersion is left out rather than taken from
  // the third piece.
  EXPECT_EQ(co("wf  1.0"), R"({"processId":"wf"})");
  EXPECT_EQ(co(""), "{}");
}

// A single date covers its whole day, and an open side of "~" gives an empty text. Dates must
// exist in the calendar and have two-digit months and days, so 2024-02-29 passes while 2023-02-29
// and 2024/3/5 fail.
TEST(ParseTimeRange, Table) {
  struct Case {
    const char* in;
    const char* start;
    const char* end;
    // nullptr marks a row that must succeed; in failing rows start and end are nullptr and must
    // not be compared.
    const char* err;
  } cases[] = {
      {"2024-01-01", "2024-01-01 00:00:00", "2024-01-01 23:59:59", nullptr},
      {"2024/01/01~2024/12/31", "2024-01-01 00:00:00", "2024-12-31 23:59:59", nullptr},
      {"2024-01-01~", "2024-01-01 00:00:00", "", nullptr},
      {"~2024-02-29", "", "2024-02-29 23:59:59", nullptr},
      {"~", "", "", nullptr},
      {"2024-02-30", nullptr, nullptr, "invalid date \"2024-02-30\""},
      {"2023-02-29", nullptr, nullptr, "invalid date \"2023-02-29\""},
      {"2024/3/5", nullptr, nullptr, "invalid date \"2024/3/5\""},
      {"a~b~c", nullptr, nullptr, "invalid time range \"a~b~c\""},
      {"2024-01-01:2024-12-31", nullptr, nullptr, "invalid date \"2024-01-01:2024-12-31\""},
      {"", nullptr, nullptr, "invalid date \"\""},
      {"2024-01-01~bad", nullptr, nullptr, "invalid date \"bad\""},
  };
  for (const auto& c : cases) {
    auto r = data::ParseTimeRange(c.in);
    if (c.err) {
      ASSERT_FALSE(r) << c.in;
      EXPECT_EQ(r.error(), c.err);
    } else {
      ASSERT_TRUE(r) << c.in << ": " << r.error();
      EXPECT_EQ(r->start, c.start);
      EXPECT_EQ(r->end, c.end);
    }
  }
}

TEST(HumanReadableToBytes, Table) {
  const std::pair<const char*, int64_t> ok[] = {
      {"100M", 104857600}, {"100mb", 104857600}, {"  100 MB  ", 104857600}, {"+100M", 104857600},
      {"-100M", 104857600}, {"1.5K", 1536},      {"1.0005K", 1025},         {"0.4B", 0},
      {"0.5B", 1},          {"7EB", 8070450532247928832}, {".5k", 512},
  };
  for (const auto& [in, want] : ok) {
    auto r = data::HumanReadableToBytes(in);
    ASSERT_TRUE(r) << in << ": " << r.error();
    EXPECT_EQ(*r, want) << in;
  }
  // A unit is required, so a bare "100" fails. Messages about units quote them in upper case,
  // while those about range quote the input as typed.
  const std::pair<const char*, const char*> bad[] = {
      {"", "empty size"},
      {"  ", "empty size"},
      {"100", "invalid size \"100\""},
      {"1KiB", "unsupported unit \"KIB\""},
      {"1X", "unsupported unit \"X\""},
      {"1.2.3G", "invalid number \"1.2.3\""},
      {".K", "invalid number \".\""},
      // Past the signed 64-bit range: a clear error, never a wrapped number.
      {"8EB", "size \"8EB\" out of range"},
      {"1ZB", "size \"1ZB\" out of range"},
      {"99999999999999999999999999B", "size \"99999999999999999999999999B\" out of range"},
  };
  for (const auto& [in, msg] : bad) {
    auto r = data::HumanReadableToBytes(in);
    ASSERT_FALSE(r) << in;
    EXPECT_EQ(r.error(), msg) << in;
  }
}

// The unit is chosen before rounding, so 1048575 stays in K and prints as 1024.00K. T is the
// largest unit, hence 1024.00T for 2^50. Negative numbers stay in plain bytes, which also avoids
// negating INT64_MIN, whose positive value does not fit.
TEST(BytesToHumanReadable, Table) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1.00K"},
      {1025, "1.00K"},
      {1152, "1.12K"},  // 1.125: an exact tie goes to the even digit
      {1160, "1.13K"},
      {1177, "1.15K"},
      {1536, "1.50K"},
      {1048575, "1024.00K"},
      {1048576, "1.00M"},
      {int64_t{1} << 30, "1.00G"},
      {(int64_t{1} << 40) - 1, "1024.00G"},
      {int64_t{1} << 40, "1.00T"},
      {int64_t{1} << 50, "1024.00T"},
      {INT64_MAX, "8388608.00T"},
      {-5, "-5B"},
      {INT64_MIN, "-9223372036854775808B"},
  };
  for (const auto& [n, want] : cases) {
    EXPECT_EQ(data::BytesToHumanReadable(n), want) << n;
    // FormatSize must agree with BytesToHumanReadable on each row, so a change to one format has
    // to be made in both.
    EXPECT_EQ(data::FormatSize(n), want) << n;
  }
}

}  // namespace
