#include <gtest/gtest.h>

#include <string>

#include "text/sanitize.h"

namespace text {
namespace {

TEST(SanitizeText, ReplacesTerminalControls) {
  struct Case {
    std::string in;
    Keep keep;
    std::string want;
  } cases[] = {
      {"plain 中文", Keep::Line, "plain 中文"},
      {"tab\tline\nbreak\r\n", Keep::Layout, "tab\tline\nbreak\r\n"},  // consumed by the table layout
      {"tab\tline\nbreak\r\n", Keep::Lines, "tab\tline\nbreak\u240D\n"},
      {"tab\tline\nbreak\r\n", Keep::Line, "tab\tline\u240Abreak\u240D\u240A"},
      {"evil\x1b[2Jname", Keep::Layout, "evil\u241B[2Jname"},
      {"\x1b]0;PWNED\a", Keep::Line, "\u241B]0;PWNED\u2407"},
      {"del\x7f", Keep::Lines, "del\u2421"},
      {"csi\xc2\x9b" "31m", Keep::Layout, "csi\uFFFD31m"},  // C1 CSI
      {"bad\xff byte", Keep::Lines, "bad\uFFFD byte"},
      {std::string("nul\0x", 5), Keep::Layout, "nul\u2400x"},
      // Bidirectional embeddings, overrides and isolates; the marks stay.
      {"a\u202Ab\u202Ec\u2066d\u2069e", Keep::Layout, "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
      {"exe.\u202Etxt", Keep::Line, "exe.\uFFFDtxt"},
      {"\u2029\u2065\u206A\u200F", Keep::Line, "\u2029\u2065\u206A\u200F"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeText(c.in, c.keep), c.want) << c.in;
}

}  // namespace
}  // namespace text
