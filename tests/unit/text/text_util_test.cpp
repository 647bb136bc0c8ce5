#include "text/text_util.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LowerUnicode, NonAscii) {
  EXPECT_EQ(text::LowerUnicode("ÄBC-Ω"), "äbc-ω");
  EXPECT_EQ(text::LowerUnicode("北京"), "北京");
  EXPECT_EQ(text::LowerUnicode(std::string("A\xff" "B")), std::string("a\xff" "b"));
}

TEST(UpperUnicode, NonAscii) {
  EXPECT_EQ(text::UpperUnicode("äbc-ω"), "ÄBC-Ω");
  EXPECT_EQ(text::UpperUnicode(std::string("a\xff" "b")), std::string("A\xff" "B"));
}

TEST(EqualFold, SimpleCaseFolding) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"HelloDemo", "hellodemo", true},
      {"ÄÖÜ", "äöü", true},
      {"Σ", "ς", true},  // both fold to σ
      {"K", "\u212A", true},  // the Kelvin sign folds to k
      {"HelloDemo", "HelloDemo2", false},
      {"HelloDemo", "MyHelloDemo", false},
      {"straße", "STRASSE", false},  // one character never matches two
      {"", "", true},
      {"a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(text::EqualFold(c.a, c.b), c.want) << c.a << " / " << c.b;
}

TEST(LowerASCII, OnlyAsciiLettersChange) {
  EXPECT_EQ(text::LowerASCII("GET Http://Host"), "get http://host");
  EXPECT_EQ(text::LowerASCII("ÄB"), "Äb");
}

TEST(TrimSpace, UnicodeBlanksByTheirExactBytes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"\xE3\x80\x80name\xC2\xA0", "name"},          // U+3000 and U+00A0
      {"\xE1\x9A\x80x\xE2\x81\x9F", "x"},            // U+1680 and U+205F
      {"\xE3\xC0\x80x", "\xE3\xC0\x80x"},            // not UTF-8: kept
      {"x\xE1\xDA\x80", "x\xE1\xDA\x80"},            // not UTF-8: kept
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},            // U+200B is not a blank
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::TrimSpace(c.in), c.want);
}

// A command line split into words: runs of any white space separate, quotes
// and backslashes are ordinary characters.
TEST(Fields, SplitAtRunsOfUnicodeWhiteSpace) {
  using W = std::vector<std::string>;
  struct Case {
    const char* in;
    W want;
  } cases[] = {
      {"ossutil cp oss://b/d/ . -r", {"ossutil", "cp", "oss://b/d/", ".", "-r"}},
      {"  \t ossutil\r\n\vcp \f ", {"ossutil", "cp"}},
      {"a\u00a0b\u3000c\u2028d\u0085e\u2009f\u1680g", {"a", "b", "c", "d", "e", "f", "g"}},
      {"cp \"my file\" x\\ y", {"cp", "\"my", "file\"", "x\\", "y"}},
      {"\u200bzero-width\u00adstays", {"\u200bzero-width\u00adstays"}},
      {"北京 上海", {"北京", "上海"}},
      {"", {}},
      {" \t\u3000 ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(text::Fields(c.in), c.want) << c.in;
}

TEST(ParseBoolWord, TheAcceptedSpellings) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) EXPECT_EQ(text::ParseBoolWord(t), true) << t;
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) EXPECT_EQ(text::ParseBoolWord(f), false) << f;
  for (const char* other : {"", "yes", "tRUE", "on", " true", "2"}) EXPECT_EQ(text::ParseBoolWord(other), std::nullopt) << other;
}

TEST(SplitCommaValues, Cases) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {}},
      {{"a", "b, ", " ", "c,,a"}, {"a", "b", "c", "a"}},
      {{" ", "\t", ","}, {}},
      {{"Epigenomics, Genomics", "Omics:Spatial-Omics"}, {"Epigenomics", "Genomics", "Omics:Spatial-Omics"}},
      {{"x y , z"}, {"x y", "z"}},
      {{"\xe3\x80\x80全角\xe3\x80\x80"}, {"全角"}},  // ideographic blanks are white space too
  };
  for (const auto& c : cases) EXPECT_EQ(text::SplitCommaValues(c.in), c.want) << ::testing::PrintToString(c.in);
}

// Each named set takes off its own blanks and leaves the others.
TEST(Trim, NamedSets) {
  using text::Blanks;
  struct Case {
    std::string in;
    Blanks set;
    std::string want;
  } cases[] = {
      {"  a b  ", Blanks::Space, "a b"},
      {"\t a \t", Blanks::Space, "\t a \t"},
      {"\t a \t", Blanks::SpaceTab, "a"},
      {" a\r\n", Blanks::SpaceTab, "a\r\n"},
      {"\r\n a\t\r\n", Blanks::SpaceTabLineEnds, "a"},
      {"\va\f", Blanks::SpaceTabLineEnds, "\va\f"},
      {"\v\f\r\n\t a \v\f", Blanks::ASCII, "a"},
      {"\xc2\xa0" "a\xc2\xa0", Blanks::ASCII, "\xc2\xa0" "a\xc2\xa0"},
      {"\xc2\xa0\xe3\x80\x80 a\xe2\x80\xaf\v", Blanks::Unicode, "a"},
      {"\xef\xbb\xbf a", Blanks::Unicode, "\xef\xbb\xbf a"},  // a byte-order mark is not a blank
      {"\xe3\x80", Blanks::Unicode, "\xe3\x80"},            // a cut-off blank is not one either
      {"   ", Blanks::Space, ""},
      {"", Blanks::Unicode, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::Trim(c.in, c.set), c.want) << c.in;
}

TEST(Trim, OneSideOnly) {
  EXPECT_EQ(text::TrimStart("  a  ", text::Blanks::Space), "a  ");
  EXPECT_EQ(text::TrimEnd("  a  ", text::Blanks::Space), "  a");
  EXPECT_EQ(text::TrimEnd("a \xe3\x80\x80", text::Blanks::Unicode), "a");
}

}  // namespace
