// The form a Windows path of 260 characters or more takes at the Win32 call:
// absolute, "\"-separated, "." and ".." taken out, behind "\\?\" (or
// "\\?\UNC\" for a share); shorter paths and those already in a device form
// untouched.
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::WindowsLongPath;

// 25 folders of 11 letters and a file: 305 characters below the root.
std::string Deep(char sep = '\\') {
  std::string out;
  for (int i = 0; i < 25; ++i) out += "folder-" + std::to_string(1000 + i) + sep;
  return out + "样本 1.txt";
}

TEST(LongPath, MadeAbsoluteAndNormalisedBehindThePrefix) {
  const std::string deep = Deep();
  struct Case {
    std::string path, cwd, want;
  } cases[] = {
      {"C:\\data\\" + deep, "C:\\work", "\\\\?\\C:\\data\\" + deep},
      {"c:\\data\\" + deep, "", "\\\\?\\c:\\data\\" + deep},
      {"\\\\srv\\share\\" + deep, "C:\\work", "\\\\?\\UNC\\srv\\share\\" + deep},
      {"//srv/share/" + Deep('/'), "C:\\work", "\\\\?\\UNC\\srv\\share\\" + deep},
      {"C:/data/" + Deep('/'), "C:\\work", "\\\\?\\C:\\data\\" + deep},
      {"C:\\data\\x\\..\\.\\\\" + deep, "C:\\work", "\\\\?\\C:\\data\\" + deep},
      {"C:\\..\\..\\data\\" + deep, "C:\\work", "\\\\?\\C:\\data\\" + deep},
      {"\\\\srv\\share\\..\\" + deep, "C:\\work", "\\\\?\\UNC\\srv\\share\\" + deep},
      // Relative to the working folder, to its root, to a drive's folder.
      {deep, "C:\\work", "\\\\?\\C:\\work\\" + deep},
      {"..\\" + deep, "C:\\work\\sub", "\\\\?\\C:\\work\\" + deep},
      {deep, "\\\\srv\\share\\work", "\\\\?\\UNC\\srv\\share\\work\\" + deep},
      {deep, "\\\\?\\C:\\work", "\\\\?\\C:\\work\\" + deep},
      {deep, "\\\\?\\UNC\\srv\\share", "\\\\?\\UNC\\srv\\share\\" + deep},
      {"\\" + deep, "D:\\work", "\\\\?\\D:\\" + deep},
      {"\\" + deep, "\\\\srv\\share\\work", "\\\\?\\UNC\\srv\\share\\" + deep},
      {"C:" + deep, "c:\\work", "\\\\?\\c:\\work\\" + deep},
      {"C:" + deep, "C:\\", "\\\\?\\C:\\" + deep},
      {"C:..\\" + deep, "C:\\work", "\\\\?\\C:\\" + deep},
      // Already in the form the system takes as it is.
      {"\\\\?\\C:\\" + deep + "\\..\\x", "C:\\work", "\\\\?\\C:\\" + deep + "\\..\\x"},
      {"\\\\?\\UNC\\srv\\share\\" + deep, "C:\\work", "\\\\?\\UNC\\srv\\share\\" + deep},
      {"\\\\.\\C:\\" + deep, "C:\\work", "\\\\.\\C:\\" + deep},
      {"\\\\.\\COM1", "C:\\work", "\\\\.\\COM1"},
      // Short paths stay as they are, relative ones too.
      {"C:\\data\\f.txt", "C:\\work", "C:\\data\\f.txt"},
      {"out/f.txt", "C:\\work", "out/f.txt"},
      {"C:f.txt", "C:\\work", "C:f.txt"},
      {"", "C:\\work", ""},
      // A relative path without a working folder to read it against.
      {deep, "", deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " in " + c.cwd);
    EXPECT_EQ(WindowsLongPath(c.path, c.cwd), c.want);
  }
}

// The limit counts UTF-16 units of the absolute path: a Chinese letter is
// one (three bytes of UTF-8), a letter outside the basic plane two.
TEST(LongPath, TheLimitCountsUtf16Units) {
  const std::string root = "C:\\";  // 3 units
  struct Case {
    std::string name;
    size_t limit;
    bool prefixed;
  } cases[] = {
      {std::string(256, 'a'), 260, false},  // 259
      {std::string(257, 'a'), 260, true},   // 260
      {[] {
         std::string s;
         for (int i = 0; i < 256; ++i) s += "测";
         return s;
       }(),
       260, false},
      {std::string(255, 'a') + "\U0001F600", 260, true},  // 255 + 2 + 3
      {std::string(244, 'a'), 248, false},                 // 247: a folder that may still be made
      {std::string(245, 'a'), 248, true},
      {std::string(245, 'a'), 260, false},
  };
  for (const auto& c : cases) {
    const std::string path = root + c.name;
    EXPECT_EQ(WindowsLongPath(path, "C:\\", c.limit), c.prefixed ? "\\\\?\\" + path : path)
        << c.name.size() << " bytes, limit " << c.limit;
  }
}

TEST(LongPath, DriveRelative) {
  EXPECT_EQ(platform::WindowsDriveRelative("D:x\\y"), 'D');
  EXPECT_EQ(platform::WindowsDriveRelative("d:"), 'd');
  EXPECT_EQ(platform::WindowsDriveRelative("D:\\x"), 0);
  EXPECT_EQ(platform::WindowsDriveRelative("D:/x"), 0);
  EXPECT_EQ(platform::WindowsDriveRelative("x"), 0);
  EXPECT_EQ(platform::WindowsDriveRelative("1:x"), 0);
}

}  // namespace
