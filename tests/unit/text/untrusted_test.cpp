#include "text/untrusted.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HasControl, CodesAndZones) {
  struct Case {
    std::string in;
    bool want;
  } cases[] = {
      {"P1871461072416366593", false},
      {"QOZ-云杉 yq", false},
      {"", false},
      {"p1\r\nX: y", true},
      {"p1\t", true},
      {std::string("p\0", 2), true},
      {"p\x7f", true},
      {"p\xc2\x85", true},   // NEL
      {"p\xc2\xa0", false},  // no-break space is text
  };
  for (const auto& c : cases) EXPECT_EQ(text::HasControl(c.in), c.want) << c.in;
}

TEST(IsHeaderValueSafe, OnlyTabAmongControls) {
  EXPECT_TRUE(text::IsHeaderValueSafe("vorn-cloud-cli 1.0\tx"));
  EXPECT_TRUE(text::IsHeaderValueSafe("北京"));
  for (std::string bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3), std::string("a\x1b"),
                          std::string("a\x7f")}) {
    EXPECT_FALSE(text::IsHeaderValueSafe(bad)) << bad;
  }
}

TEST(CapQuoted, CutsAtAWholeCharacter) {
  struct Case {
    std::string in;
    size_t max;
    std::string want;
  } cases[] = {
      {"short", 5, "short"},
      {"longer", 5, "longe…"},
      {"ab中文", 4, "ab…"},            // "中" is 3 bytes: it does not fit whole
      {"ab中文", 5, "ab中…"},
      {"\xff\xff\xff\xff\xff", 2, "\xff\xff…"},  // not UTF-8: cut by bytes
      {"\x80\x80\x80\x80\x80\x80", 4, "\x80\x80\x80\x80…"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::CapQuoted(c.in, c.max), c.want) << c.in;
  EXPECT_EQ(text::CapQuoted(std::string(5000, 'x')), std::string(4096, 'x') + "…");
}

TEST(MaskURLUserInfo, PasswordsInRunningText) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"http://user:PASSWORD@host/p?q=1", "http://user:****@host/p?q=1"},
      {"http://token@host:8080", "http://token:****@host:8080"},
      {"Post \"https://a:b@h/x\": refused", "Post \"https://a:****@h/x\": refused"},
      {"vorn config set base_url http://u:p:q@h/ next http://v:w@g", "vorn config set base_url http://u:****@h/ next http://v:****@g"},
      {"http://user:p%40ss@host", "http://user:****@host"},
      {"http://host/a@b", "http://host/a@b"},          // "@" in the path
      {"mailto:a@b and ://x@y", "mailto:a@b and ://x@y"},  // no URL scheme
      {"http://@host", "http://@host"},
      {"http://user:****@host", "http://user:****@host"},
      {"no url here", "no url here"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::MaskURLUserInfo(c.in), c.want) << c.in;
}

}  // namespace
