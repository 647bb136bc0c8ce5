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


// FirstUnsafe reads ASCII bytes without decoding them: it must point at the
// first character SanitizeText changes, and at none when it changes nothing.
TEST(SanitizeText, FirstUnsafeIsWhereTheCleaningStarts) {
  struct Case {
    std::string in;
    Keep keep;
    size_t want;  // npos: the text stays as it is
  } cases[] = {
      {"", Keep::Line, std::string::npos},
      {"plain ascii", Keep::Line, std::string::npos},
      {"中文 é ①", Keep::Line, std::string::npos},
      {"e\u0301\U0001F600\uFFFD", Keep::Line, std::string::npos},  // marks, emoji, a real U+FFFD
      {"tab\tline\nbreak\r\n", Keep::Layout, std::string::npos},
      {"tab\tline\nbreak\r\n", Keep::Lines, 14},
      {"tab\tline\n", Keep::Line, 8},
      {"ab\x1b[2J", Keep::Layout, 2},
      {"del\x7f", Keep::Layout, 3},
      {"中\xc2\x9b", Keep::Layout, 3},       // C1 after a wide character
      {"中\xe4\xb8", Keep::Layout, 3},       // a cut-off sequence
      {"a\xff", Keep::Layout, 1},
      {"\xed\xa0\x80", Keep::Layout, 0},    // a surrogate
      {"ab\u202Ec", Keep::Layout, 2},
      {std::string("x\0", 2), Keep::Layout, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstUnsafe(c.in, c.keep), c.want) << c.in;
    const std::string out = SanitizeText(c.in, c.keep);
    if (c.want == std::string::npos) {
      EXPECT_EQ(out, c.in);
    } else {
      EXPECT_EQ(out.substr(0, c.want), c.in.substr(0, c.want)) << c.in;
      EXPECT_NE(out.substr(c.want), c.in.substr(c.want)) << c.in;
    }
  }
}

}  // namespace
}  // namespace text
