#include <gtest/gtest.h>

#include "output/table.h"
#include "output/width.h"
#include "text/utf8.h"

namespace output {
namespace {

struct RuneCase {
  char32_t cp;
  int narrow;  // ambiguous characters one cell
  int wide;    // ambiguous characters two cells
};

TEST(RuneWidth, FollowsEastAsianWidth) {
  const RuneCase cases[] = {
      {U'a', 1, 1},
      {U'\n', 0, 0},
      {0x07, 0, 0},      // BEL
      {0x85, 0, 0},      // C1 control
      {0x0301, 0, 0},    // combining acute accent (class A, still zero)
      {0x200B, 0, 0},    // zero width space
      {U'中', 2, 2},
      {0xFF21, 2, 2},    // fullwidth A
      {0x1F600, 2, 2},   // emoji
      {U'①', 1, 2},     // circled digit: ambiguous
      {U'α', 1, 2},     // Greek: ambiguous
      {0xFFFD, 1, 2},    // replacement character: ambiguous
      {0x2500, 1, 1},    // box drawing: always one
      {0x2588, 1, 1},    // full block: always one
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RuneWidth(c.cp, false), c.narrow) << std::hex << static_cast<uint32_t>(c.cp);
    EXPECT_EQ(RuneWidth(c.cp, true), c.wide) << std::hex << static_cast<uint32_t>(c.cp);
  }
}

TEST(StringWidth, CountsClustersAndSkipsEscapes) {
  struct Case {
    std::string s;
    int width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"中文", 4},
      {"e\u0301", 1},
      {"\x1b[31mred\x1b[0m", 3},
      {"\x1b]0;title\x07" "ab", 2},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2},  // one family emoji
      {"①②", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(StringWidth(c.s, false), c.width) << c.s;
  EXPECT_EQ(StringWidth("①②", true), 4);
}

TEST(CutToWidth, KeepsWhatFits) {
  struct Case {
    std::string s;
    int width;
    std::string want;
  } cases[] = {
      {"abcdefgh", 5, "abcde"},
      {"abc", 0, ""},
      {"abc", -1, ""},
      {"abc", 10, "abc"},
      {"三个字", 5, "三个"},
      {"abc\ndefg", 5, "abc\nde"},
      {"\x1b[31mabcdef\x1b[0m", 3, "\x1b[31mabc\x1b[0m"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutToWidth(c.s, c.width, true), c.want) << c.s;
  EXPECT_EQ(CutToWidth("①②③", 3, true), "①");
  EXPECT_EQ(CutToWidth("①②③", 3, false), "①②③");
}

TEST(LocaleIsEastAsian, FirstSetVariableDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool want;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "zh_CN.UTF-8", true},
      {nullptr, nullptr, "ja_JP.UTF-8", true},
      {nullptr, "ko_KR.UTF-8", "en_US.UTF-8", true},
      {"C", nullptr, "zh_CN.UTF-8", false},
      {"", "", "zh_TW.Big5", true},
      {"en_US.UTF-8", "zh_CN.UTF-8", nullptr, false},
      {nullptr, nullptr, "POSIX", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleIsEastAsian(c.lc_all, c.lc_ctype, c.lang), c.want);
}

}  // namespace
}  // namespace output

// An escape character in front of a multi-byte character must not make the
// measured width of a truncated text exceed the width asked for.
TEST(WidthRegression, EscapeBeforeMultiByteCharacter) {
  for (const std::string& text : {std::string("N\x1b") + "\xE2\x91\xA0" + std::string(20, '('),
                                 std::string(20, '~') + "\x1b\xE1n_\x1b[6Lmred"}) {
  SCOPED_TRACE(text);
  const bool saved = output::TableAmbiguousWide();
  for (bool wide : {false, true}) {
    output::SetTableAmbiguousWide(wide);  // short widths are cut as tables count
    for (int width = 1; width <= 12; ++width) {
      EXPECT_LE(output::StringWidth(output::TruncateMiddle(text, width, wide), wide), width) << width;
      EXPECT_LE(output::StringWidth(output::CutToWidth(text, width, wide), wide), width) << width;
    }
  }
  output::SetTableAmbiguousWide(saved);
  }
}

// Long plain texts are measured and kept eight bytes at a time: one byte
// that is not printable ASCII, wherever it stands, takes the careful way.
TEST(WidthPlainText, OneStrayByteAnywhereIsNoticed) {
  const std::string plain = "abcdefghijklmnopqrstuvwx";  // three words of eight
  EXPECT_EQ(output::StringWidth(plain), 24);
  EXPECT_EQ(text::SanitizeText(plain, text::Keep::Layout), plain);
  struct Case {
    std::string byte;
    std::string shown;  // as SanitizeText (Keep::Line) shows it
    int width;          // of the text as shown; 0: not checked
  } cases[] = {
      {"\x7f", "\xe2\x90\xa1", 0}, {"\x1f", "\xe2\x90\x9f", 0}, {"\x01", "\xe2\x90\x81", 0},
      {"\xc3\xa9", "\xc3\xa9", 24}, {"\xe4\xb8\xad", "\xe4\xb8\xad", 25}, {"\xff", "\xef\xbf\xbd", 0},
  };
  for (const auto& c : cases) {
    for (size_t at : {0, 5, 7, 8, 15, 16, 23}) {
      SCOPED_TRACE(std::to_string(at));
      std::string s = plain;
      s.replace(at, 1, c.byte);
      std::string shown = plain;
      shown.replace(at, 1, c.shown);
      EXPECT_EQ(text::SanitizeText(s, text::Keep::Line), shown);
      if (c.width != 0) {
        EXPECT_EQ(output::StringWidth(s), c.width);
      }
    }
  }
}

// Plain characters (printable ASCII, CJK ideographs) side by side are
// measured without the cluster rules: the width must be the one the rules
// give, whatever stands around them.
TEST(WidthShortcuts, AgreeWithTheClusterRules) {
  const std::string cases[] = {
      "",
      "plain ascii text",
      "中文混排 mixed 文字",
      "项目内创建",
      "e\u0301 and 中\u0301 and a\u0301b",           // combining marks after plain characters
      "a\u200Db 中\u200D文 \u200Dx",                  // zero width joiners
      "\U0001F468\u200D\U0001F469 ab \U0001F1E8\U0001F1F3\U0001F1E8 中",  // emoji, flags
      "\u0600a \u0600中 \u0915\u094D\u0937 x",      // prepend mark; a conjunct
      "\u1100\u1161\u11A8 ab \uAC00\u11A8",          // Hangul jamo and syllables
      "a\r\nb \tc\x01d\x7f \xc2\x85 e",             // control bytes
      "bad \xff\xfe\xc3 bytes \xe4\xb8 中",          // invalid UTF-8
      "\x1b[31m红\x1b[0mab\x1b]0;t\x07中",            // escapes between plain characters
      "①②α ab ① 中 \uFFFD",                          // ambiguous width
      "\u4E00\u9FFF\u4DFF\uA000\u3400 \u9FFFa\u0300",  // the ends of the ideograph range and past them
      "ab\u0300\u0301cd \uFE0F中\uFE0F",              // several marks; variation selectors
  };
  for (const auto& s : cases) {
    for (bool wide : {false, true}) {
      EXPECT_EQ(output::detail::MeasureWidth(s, wide, true), output::detail::MeasureWidth(s, wide, false))
          << s << (wide ? " (ambiguous wide)" : "");
    }
  }
  // Every ideograph of the range between plain characters and before a mark.
  std::string all;
  for (char32_t cp = 0x4E00; cp <= 0x9FFF; ++cp) {
    all += 'a';
    text::AppendRune(all, cp);
    if (cp % 7 == 0) all += "\u0301";
  }
  EXPECT_EQ(output::detail::MeasureWidth(all, true, true), output::detail::MeasureWidth(all, true, false));
}
