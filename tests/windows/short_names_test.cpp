// Names that Windows resolves to a file of another name: a short 8.3 alias
// opens (and would replace) the file of its long name. The alias is read
// from the system once the long-named file exists, never assumed.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/local_files.h"
#include "platform/path_lookup.h"
#include "platform/staged_file.h"
#include "short_name.h"
#include "windows_test_util.h"

namespace {

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(platform::Utf16(dir)))) {
    out.push_back(platform::Utf8(e.path().filename().wstring()));
  }
  return out;
}

TEST(ShortNames, WhichNamesTheDiskHoldsAnotherFileUnder) {
  TempDir dir;
  // From 260 characters on the look-up goes through the long form.
  const std::string deep = dir.path + "\\" + std::string(150, 'd') + "\\" + std::string(120, 'e');
  ASSERT_TRUE(platform::MakeDirectories(deep, 0700));
  for (const std::string& folder : {dir.path, deep}) {
    SCOPED_TRACE(folder.size());
    for (const char* name : {kLongName, "Éclair.txt", "样本 数据.txt"}) {
      ASSERT_TRUE(platform::WriteWholeFile(folder + "\\" + name, "mine", 0600));
    }
    const std::string alias = ShortNameOf(folder + "\\" + kLongName);
    ASSERT_NE(alias, kLongName);
    std::string lower_alias = alias;
    for (char& c : lower_alias) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Case {
      std::string name;
      bool other;
    } cases[] = {
        {kLongName, false},
        {"REPORT FINAL VERSION.PDF", false},  // letter case aside
        {"éclair.TXT", false},                // also beyond ASCII
        {"样本 数据.txt", false},
        {"missing.pdf", false},
        {alias, true},
        {lower_alias, true},
        {"report*", false},  // never written, and no pattern is looked up
        {"nul.txt", false},  // devices are refused where they are opened
        {"CON:", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(platform::HeldUnderOtherName(folder + "\\" + c.name), c.other);
      EXPECT_EQ(platform::HeldUnderOtherName(folder + "/" + c.name), c.other);
    }
  }
}

// The long-named file appears while the file of its alias is written: the
// staged file is not put in its place, and the file that came stays whole.
TEST(ShortNames, StagedFileNeverReplacesAFileOfAnotherName) {
  TempDir dir;
  const std::string long_file = dir.path + "\\" + kLongName;
  ASSERT_TRUE(platform::WriteWholeFile(long_file, "x", 0600));
  const std::string target = dir.path + "\\" + ShortNameOf(long_file);
  ASSERT_EQ(_wunlink(platform::Utf16(long_file).c_str()), 0);

  auto staged = platform::StagedFile::Begin(target, 0666);
  ASSERT_TRUE(staged) << staged.error();
  ASSERT_TRUE(staged->Write("new bytes"));
  ASSERT_TRUE(platform::WriteWholeFile(long_file, "mine", 0600));
  auto done = staged->Commit();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "replace " + target + ": file exists");
  EXPECT_EQ(*platform::ReadRegularFile(long_file), "mine");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{kLongName});
}

}  // namespace
