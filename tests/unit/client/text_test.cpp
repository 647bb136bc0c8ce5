/*
 * Pins the exact text the client's string helpers produce: query encoding and parsing, escaping of
 * one path segment, masking of secrets in URLs, and durations. The tests share no state. All but
 * the parsing test are tables of input and expected output walked by one loop, so a new rule is
 * one more row.
 */
#include "client/text.h"

#include <gtest/gtest.h>

namespace client {
namespace {

using std::chrono::nanoseconds;

// Keys come out in byte order, so "B" precedes "a", while the values of one key keep their order.
// A key without values yields nothing, not "e=".
TEST(QueryEncoding, Table) {
  struct Case {
    Query q;
    std::string want;
  } cases[] = {
      {{}, ""},
      {{{"b", {"2"}}, {"a", {"1"}}}, "a=1&b=2"},
      {{{"k", {"x", "y"}}}, "k=x&k=y"},
      {{{"q", {"a b"}}}, "q=a+b"},
      {{{"p", {"/Files/x.txt"}}}, "p=%2FFiles%2Fx.txt"},
      {{{"s", {"-_.~*'()!"}}}, "s=-_.~%2A%27%28%29%21"},
      {{{"u", {"中"}}}, "u=%E4%B8%AD"},
      {{{"a&b", {"c=d"}}}, "a%26b=c%3Dd"},
      {{{"B", {"1"}}, {"a", {"2"}}}, "B=1&a=2"},
      {{{"e", {}}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeQuery(c.q), c.want);
}

TEST(QueryEncoding, ParseDecodesAndSkipsBrokenPairs) {
  // Only the pair with the invalid escape %zz is dropped. A bare "c" stays with an empty value,
  // and the second "a" is appended to the first.
  Query q = ParseQuery("a=1+2&b=%2F&bad=%zz&c&a=3");
  EXPECT_EQ(q["a"], (std::vector<std::string>{"1 2", "3"}));
  EXPECT_EQ(q["b"], (std::vector<std::string>{"/"}));
  EXPECT_EQ(q["c"], (std::vector<std::string>{""}));
  // count, because operator[] would insert the missing key.
  EXPECT_EQ(q.count("bad"), 0u);
}

// A segment that is exactly "." or ".." is escaped, since URL handling would resolve it as a
// directory step; "..." and "a..b" stay. A space becomes %20 here, not the query's "+".
TEST(PathSegmentEscape, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"2085665045460115458", "2085665045460115458"},
      {"", ""},
      {"a/b", "a%2Fb"},
      {"1 2", "1%202"},
      {"x?y#z", "x%3Fy%23z"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"a..b", "a..b"},
      {"50%", "50%25"},
      {"-._~$&+:=@", "-._~$&+:=@"},
      {",;'\"()*!", "%2C%3B%27%22%28%29%2A%21"},
      {"中", "%E4%B8%AD"},
      {std::string("a\0b", 3), "a%00b"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathSegmentEscape(c.in), c.want) << c.in;
}

// Masking rebuilds the query: keys are sorted, the asterisks are encoded as %2A, and a repeated
// secret key collapses into one.
TEST(Redaction, Table) {
  struct Case {
    std::string url, want;
  } cases[] = {
      {"http://h/x?token=abc", "http://h/x?token=%2A%2A%2A%2A"},
      {"http://h/x?z=1&password=p&a=2", "http://h/x?a=2&password=%2A%2A%2A%2A&z=1"},
      {"http://h/x?secret=a&secret=b", "http://h/x?secret=%2A%2A%2A%2A"},
      // Untouched (not re-sorted) when nothing is masked; case matters.
      {"http://h/x?z=1&a=2&Token=t", "http://h/x?z=1&a=2&Token=t"},
      {"http://h/x", "http://h/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(RedactSensitiveQuery(c.url), c.want) << c.url;
}

// From a minute up, lower units are kept even when zero: 120 s gives "2m0s", and 123.5 s gives
// "2m3.5s".
TEST(Duration, Table) {
  struct Case {
    int64_t ns;
    std::string want;
  } cases[] = {
      {0, "0s"},
      {1, "1ns"},
      {999, "999ns"},
      {830000, "830\xC2\xB5s"},
      {1500, "1.5\xC2\xB5s"},
      {152300000, "152.3ms"},
      {1000000, "1ms"},
      {1000000000, "1s"},
      {1500000000, "1.5s"},
      {123500000000, "2m3.5s"},
      {120000000000, "2m0s"},
      {3600000000000, "1h0m0s"},
      {3723000000001, "1h2m3.000000001s"},
      {-1500000000, "-1.5s"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDuration(nanoseconds(c.ns)), c.want) << c.ns;
}

}  // namespace
}  // namespace client
