/*
 * Checks the small lookup tables and text rules the commands share: the project code in a terminal
 * URL, the form of a WDL name, and a few table entries.
 */
#include <gtest/gtest.h>

#include "cmd/package_tables.h"

namespace {

// The code is "p" with digits after "task-", found in either case and returned in lower case; "q1"
// or a bare "p" gives an empty string.
TEST(PackageTables, TerminalURLProjectCode) {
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
  for (const auto& c : cases) EXPECT_EQ(cmd::TerminalURLProjectCode(c.url), c.code) << c.url;
}

TEST(PackageTables, WdlNames) {
  EXPECT_TRUE(cmd::IsValidWdlName("abc"));
  EXPECT_TRUE(cmd::IsValidWdlName("A_b-9"));
  EXPECT_FALSE(cmd::IsValidWdlName("ab"));
  EXPECT_FALSE(cmd::IsValidWdlName("1abc"));
  EXPECT_FALSE(cmd::IsValidWdlName("abc def"));
  // The limits are 3 and 128 characters: 1 + 128 = 129 is refused, 1 + 127 = 128 passes.
  EXPECT_FALSE(cmd::IsValidWdlName("a" + std::string(128, 'b')));
  EXPECT_TRUE(cmd::IsValidWdlName("a" + std::string(127, 'b')));
}

TEST(PackageTables, Sizes) {
  EXPECT_EQ(cmd::UploadOtherRowAPIFieldMap().size(), 20u);
  EXPECT_EQ(cmd::UploadOtherRowAPIFieldMap().at("split_num"), "splitCount");
  EXPECT_EQ(cmd::ImageFromTypeMap().at("2"), "docker.io");
  EXPECT_EQ(cmd::RootTypeMap().at("0"), "");
}

}  // namespace
