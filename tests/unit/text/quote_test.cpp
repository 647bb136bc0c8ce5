/*
 * Checks that text::Quote puts text in double quotes and escapes what is not printable, leaving
 * printable Unicode as it is.
 */
#include "text/quote.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Bytes that are not valid UTF-8, such as a lone "\xc3", are escaped one by one as \x.
TEST(Quote, GoStyle) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r\a\b\f\v", "\"\\n\\t\\r\\a\\b\\f\\v\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"项目", "\"项目\""},
      {"\xff", "\"\\xff\""},
      {"\xc3", "\"\\xc3\""},
      {"\u200b", "\"\\u200b\""},  // zero width space: a format character
      {"\u00a0", "\"\\u00a0\""},  // no-break space
      {"\U000e0001", "\"\\U000e0001\""},
      {"😀", "\"😀\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(text::Quote(in), want) << in;
}

}  // namespace
