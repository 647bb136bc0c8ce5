// Local paths as UTF-8 text: names in other letters than ASCII come through
// cleaning, joining and splitting, and through folders made, written and
// walked, exactly as they went in (on Windows the narrow form of a path is
// not UTF-8, and each byte of such a name became a letter of its own).
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/home.h"
#include "platform/local_files.h"
#include "platform/path_text.h"
#include "support/temp_dir.h"

namespace {

const std::string kSep(1, platform::kPathSeparator);

TEST(LocalPaths, NamesKeepTheirLetters) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {platform::CleanPath("目录/./子/../r 文.txt"), "目录" + kSep + "r 文.txt"},
      {platform::CleanPath("é//a.txt"), "é" + kSep + "a.txt"},
      {platform::JoinPath("Jörg Smith 测试", "样本.txt"), "Jörg Smith 测试" + kSep + "样本.txt"},
      {platform::JoinPath("目录", "../样本.txt"), "样本.txt"},
      {platform::ParentFolder("目录/样本.txt"), "目录"},
      {platform::ParentFolder("样本.txt"), ""},
      {platform::FileNameOf("目录/样本.txt"), "样本.txt"},
      {platform::FileNameOf("目录/"), ""},
      {platform::PathText(platform::Utf8Path("Jörg/测试")), "Jörg/测试"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Text that is not UTF-8 makes a path all the same (on Windows each bad
// byte a U+FFFD), never an exception.
TEST(LocalPaths, TextThatIsNotUtf8) {
  EXPECT_NO_THROW({
    EXPECT_TRUE(platform::CleanPath("a\xff/./b").ends_with(kSep + "b"));
    EXPECT_EQ(platform::FileNameOf("a/\xc3"), platform::PathText(platform::Utf8Path("\xc3")));
  });
}

TEST(LocalPaths, FoldersMadeWrittenAndWalked) {
  testsupport::TempDir tmp;
  const std::string dir = platform::JoinPath(tmp.Path("目录"), "é 1");
  ASSERT_TRUE(platform::MakeDirectories(dir, 0755));
  const std::string file = platform::JoinPath(dir, "样本.txt");
  ASSERT_TRUE(platform::WriteWholeFile(file, "样本", 0644));
  EXPECT_EQ(platform::ReadRegularFile(file).value_or(""), "样本");
  EXPECT_TRUE(platform::IsFolder(dir));
  EXPECT_FALSE(platform::IsFolder(file));
  EXPECT_FALSE(platform::IsFolder(platform::JoinPath(dir, "无")));
  EXPECT_EQ(tmp.Tree(), (std::vector<std::string>{"目录", "目录/é 1", "目录/é 1/样本.txt"}));

  std::string walked = tmp.Path("目录") + "/é 1/样本.txt";
  for (char& c : walked) c = c == platform::kPathSeparator ? '/' : c;
  EXPECT_EQ(platform::FilesUnder(tmp.Path("目录")), std::vector<std::string>{walked});
  EXPECT_EQ(platform::AbsolutePath(file), file);
  EXPECT_EQ(platform::ParentFolder(platform::AbsolutePath(file)), dir);
}

}  // namespace
