/*
 * Checks constants and small text rules against literal cases: the project code read from a
 * terminal URL in either letter case, the limits on a WDL name, and a few entries of the fixed
 * maps.
 */
#include <gtest/gtest.h>

#include "tables/fixed_values.h"

namespace {

TEST(FixedValues, TerminalURLProjectCode) {
  struct Case {
    const char* url;
    const char* code;
  } cases[] = {
      {"https://x.example/task-p123-abc/lab", "p123"},
      {"https://x.example/TASK-P77-abc", "p77"},
      {"https://x.example/task-q1-abc", ""},
      {"https://x.example/task-p-abc", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tables::TerminalURLProjectCode(c.url), c.code) << c.url;
}

TEST(FixedValues, WdlNames) {
  EXPECT_TRUE(tables::IsValidWdlName("abc"));
  EXPECT_TRUE(tables::IsValidWdlName("A_b-9"));
  EXPECT_FALSE(tables::IsValidWdlName("ab"));
  EXPECT_FALSE(tables::IsValidWdlName("1abc"));
  EXPECT_FALSE(tables::IsValidWdlName("abc def"));
  // The two lengths pin the upper bound: "a" and 127 more make 128 characters and pass, one more
  // makes 129 and fails. The lower bound lies between "ab" and "abc".
  EXPECT_FALSE(tables::IsValidWdlName("a" + std::string(128, 'b')));
  EXPECT_TRUE(tables::IsValidWdlName("a" + std::string(127, 'b')));
}

TEST(FixedValues, Sizes) {
  EXPECT_EQ(tables::UploadOtherRowAPIFieldMap().size(), 20u);
  EXPECT_EQ(tables::UploadOtherRowAPIFieldMap().at("split_num"), "splitCount");
  EXPECT_EQ(tables::ImageFromTypeMap().at("2"), "docker.io");
  EXPECT_EQ(tables::RootTypeMap().at("0"), "");
}

}  // namespace
