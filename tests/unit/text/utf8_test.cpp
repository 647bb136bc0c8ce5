#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DecodeRune, ValidAndInvalidSequences) {
  struct Case {
    const char* name;
    std::string in;
    char32_t cp;
    size_t len;
  } cases[] = {
      {"ascii", "a", U'a', 1},
      {"two bytes", "\xC3\xA9", U'é', 2},
      {"three bytes", "\xE5\x8C\x97", U'北', 3},
      {"four bytes", "\xF0\x9F\x98\x80", U'😀', 4},
      {"a real U+FFFD", "\xEF\xBF\xBD", 0xFFFD, 3},
      {"overlong", "\xC0\x80", 0xFFFD, 1},
      {"overlong three", "\xE0\x80\xAF", 0xFFFD, 1},
      {"surrogate", "\xED\xA0\x80", 0xFFFD, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0xFFFD, 1},
      {"cut short", "\xE5\x8C", 0xFFFD, 1},
      {"lone continuation", "\x80", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    size_t len = 0;
    EXPECT_EQ(text::DecodeRune(c.in, 0, &len), c.cp) << c.name;
    EXPECT_EQ(len, c.len) << c.name;
    EXPECT_EQ(text::InvalidRune(c.cp, len), c.len == 1 && c.cp == 0xFFFD) << c.name;
  }
}

TEST(DecodeRune, ReadsFromTheGivenOffsetOnly) {
  const std::string s = "x\xE5\x8C\x97";
  size_t len = 0;
  EXPECT_EQ(text::DecodeRune(s, 1, &len), U'北');
  EXPECT_EQ(len, 3u);
  EXPECT_EQ(text::DecodeRune(s.substr(0, 3), 1, &len), 0xFFFD);  // the rest is not there
  EXPECT_EQ(len, 1u);
}

TEST(AppendRune, EncodesEveryLength) {
  std::string out;
  for (char32_t cp : {U'a', U'é', U'北', U'😀'}) text::AppendRune(out, cp);
  EXPECT_EQ(out, "a\xC3\xA9\xE5\x8C\x97\xF0\x9F\x98\x80");
}

}  // namespace
