// Windows paths read as Win32 reads them: the root (drive, share typed with
// either separator, "\\?\" and "\\.\" forms) stays as it is, ".." never
// climbs past it, and a path in a device form is left whole. On Windows
// platform/paths.h gives the same.
#include "platform/paths_lexical.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

// Checks Windows path handling as pure text, against tables of input and expected output, so no
// row needs a drive or share to exist. Cleaning, splitting into parent and name, joining, and
// listing elements all depend on where the root ends, and the rows vary that root: drive, share,
// device form, lone separator or none. The text functions run on each platform, and Windows builds
// put the cleaning, splitting and joining rows through the native functions as well.
TEST(WindowsPathText, CleanParentAndName) {
  struct Case {
    std::string path, clean, parent, name;
  } cases[] = {
      {R"(\\srv\share\t.txt)", R"(\\srv\share\t.txt)", R"(\\srv\share\)", "t.txt"},
      {"//srv/share/t.txt", R"(\\srv\share\t.txt)", "//srv/share/", "t.txt"},
      {R"(\\srv\share\..\x)", R"(\\srv\share\x)", R"(\\srv\share\..)", "x"},
      {R"(\\srv\share\a\..\..\..\x)", R"(\\srv\share\x)", R"(\\srv\share\a\..\..\..)", "x"},
      {R"(\\srv\share)", R"(\\srv\share)", R"(\\srv\share)", ""},
      {R"(\\srv\share\)", R"(\\srv\share\)", R"(\\srv\share\)", ""},
      {R"(\\?\D:\)", R"(\\?\D:\)", R"(\\?\D:\)", ""},
      {R"(\\?\D:\q1\t.txt)", R"(\\?\D:\q1\t.txt)", R"(\\?\D:\q1)", "t.txt"},
      {R"(\\?\D:\a\..\.\b)", R"(\\?\D:\a\..\.\b)", R"(\\?\D:\a\..\.)", "b"},
      {R"(\\?\UNC\srv\share\t2.txt)", R"(\\?\UNC\srv\share\t2.txt)", R"(\\?\UNC\srv\share\)", "t2.txt"},
      {R"(\\?\UNC\srv\share)", R"(\\?\UNC\srv\share)", R"(\\?\UNC\srv\share)", ""},
      {R"(\\.\C:\x)", R"(\\.\C:\x)", R"(\\.\C:\)", "x"},
      {R"(\\.\NUL)", R"(\\.\NUL)", R"(\\.\NUL)", ""},
      {R"(C:\data\..\..\x)", R"(C:\x)", R"(C:\data\..\..)", "x"},
      {"C:/a/./b/", R"(C:\a\b\)", "C:/a/./b", ""},
      {R"(C:\)", R"(C:\)", R"(C:\)", ""},
      {R"(C:\..)", R"(C:\)", R"(C:\)", ".."},
      {"C:x", "C:x", "C:", "x"},
      {R"(C:..\x)", R"(C:..\x)", "C:..", "x"},
      {"C:", "C:", "C:", ""},
      {R"(\a\..\..\x)", R"(\x)", R"(\a\..\..)", "x"},
      {R"(a\.\b\..\c)", R"(a\c)", R"(a\.\b\..)", "c"},
      {R"(a\\b\\)", R"(a\b\)", R"(a\\b)", ""},
      {R"(..\out.txt)", R"(..\out.txt)", "..", "out.txt"},
      {R"(a\..\..\b)", R"(..\b)", R"(a\..\..)", "b"},
      {R"(a\..)", ".", "a", ".."},
      {R"(..\)", "..", "..", ""},
      {"目录/./子/../r 文.txt", R"(目录\r 文.txt)", "目录/./子/..", "r 文.txt"},
      {"r.txt", "r.txt", "", "r.txt"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // With a rooted path a surplus ".." is dropped: \\srv\share\a\..\..\..\x loses "a" to the
    // first one and the other two stop at the share. Without a root it has to stay, so a\..\..\b
    // becomes ..\b.
    EXPECT_EQ(platform::WindowsCleanPath(c.path), c.clean);
    EXPECT_EQ(platform::WindowsParentFolder(c.path), c.parent);
    // The name is empty after a trailing separator or when the path is all root, and a final ".."
    // counts as a name like another.
    EXPECT_EQ(platform::WindowsFileNameOf(c.path), c.name);
#ifdef _WIN32
    EXPECT_EQ(platform::CleanPath(c.path), c.clean);
    EXPECT_EQ(platform::ParentFolder(c.path), c.parent);
    EXPECT_EQ(platform::FileNameOf(c.path), c.name);
#endif
  }
}

// The second path decides how much of the first survives: a plain relative one is appended, \x
// keeps only the root of the folder, and one with a share or device root replaces it all. A drive
// without a separator depends on the letter: c:x joins C:\work as C:\work\x, case ignored, while
// D:x stands alone.
TEST(WindowsPathText, Join) {
  struct Case {
    std::string dir, rel, joined;
  } cases[] = {
      {R"(\\srv\share)", "t.txt", R"(\\srv\share\t.txt)"},
      {"//srv/share/dl", "a.txt", R"(\\srv\share\dl\a.txt)"},
      {R"(\\srv\share\dl)", R"(..\..\x)", R"(\\srv\share\x)"},
      {R"(\\?\D:\dl)", "a.txt", R"(\\?\D:\dl\a.txt)"},
      {R"(\\?\UNC\srv\share\dl\)", "a.txt", R"(\\?\UNC\srv\share\dl\a.txt)"},
      {R"(C:\work)", R"(\x)", R"(C:\x)"},
      {R"(\\srv\share\w)", "/x", R"(\\srv\share\x)"},
      {R"(C:\work)", "c:x", R"(C:\work\x)"},
      {R"(C:\work)", "D:x", "D:x"},
      {R"(C:\work)", R"(\\srv\share\..\y)", R"(\\srv\share\y)"},
      {R"(C:\work)", R"(\\?\D:\a\..\b)", R"(\\?\D:\a\..\b)"},
      {"C:", "x", "C:x"},
      {R"(C:\)", "x", R"(C:\x)"},
      {"目录", "../样本.txt", "样本.txt"},
      {"..", "x", R"(..\x)"},
      {"", "a/b", R"(a\b)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir + " + " + c.rel);
    // The result is cleaned too, so a ".." in the second path can eat folders of the first, but a
    // device form keeps its dots. "C:" with "x" gives C:x, since an added separator would turn a
    // drive-relative path into an absolute one.
    EXPECT_EQ(platform::WindowsJoinPath(c.dir, c.rel), c.joined);
#ifdef _WIN32
    EXPECT_EQ(platform::JoinPath(c.dir, c.rel), c.joined);
#endif
  }
}

TEST(WindowsPathText, ElementsAfterTheRoot) {
  using Elements = std::vector<std::string_view>;
  // Elements come back uncleaned: ".." and the trailing dot of "b." are both still there to be
  // seen by the caller.
  EXPECT_EQ(platform::WindowsElements(R"(\\srv\share\a\..\b.)"), (Elements{"a", "..", "b."}));
  EXPECT_EQ(platform::WindowsElements(R"(\\?\UNC\srv\share\q\)"), (Elements{"q"}));
  EXPECT_EQ(platform::WindowsElements(R"(\\?\D:\COM0\x)"), (Elements{"COM0", "x"}));
  // The drive ends at its colon even with no separator after it, and doubled or trailing
  // separators yield no empty elements.
  EXPECT_EQ(platform::WindowsElements(R"(C:x\\y\)"), (Elements{"x", "y"}));
  // Only a single letter before the colon makes a drive, so this is an ordinary element, colon
  // included.
  EXPECT_EQ(platform::WindowsElements("CON:"), (Elements{"CON:"}));
  EXPECT_EQ(platform::WindowsElements("a/b"), (Elements{"a", "b"}));
  EXPECT_EQ(platform::WindowsElements("C:"), Elements{});
  // The device name is part of the root, which leaves nothing to list, as with a bare drive.
  EXPECT_EQ(platform::WindowsElements(R"(\\.\NUL)"), Elements{});
}

}  // namespace
