// A local path the user names for vorn to write: refused under Windows rules
// when Windows would make it under another name, kept as it is elsewhere.
#include "params/local_target.h"

#include <gtest/gtest.h>

namespace {

using platform::NameRules;

TEST(LocalTarget, ElementEndingInADotOrBlank) {
  struct Case {
    const char* path;
    bool windows_refuses;
  } cases[] = {
      {"r.txt.", true},
      {"镜像.tsv.", true},
      {"out.", true},
      {"C:\\data\\out.\\", true},
      {"dir/r.txt ", true},
      {"C:r.", true},
      {"r.txt", false},
      {"out", false},
      {".", false},
      {"..", false},
      {"C:\\data\\..", false},
      {"dl/./", false},
      {"a./r.txt", true},
      {"mid.\\r.txt", true},
      {"C:\\data\\a \\r.txt", true},
      {"\\\\srv\\share\\dl.\\r.txt", true},
      {"//?/C:/a./r.txt", true},  // normalised by Win32 as any other path
      {"\\\\.\\C:\\a.\\r.txt", true},
      {"\\\\?\\C:\\a.\\r.txt.", false},  // taken as written: the names keep their ends
      {"\\\\?\\UNC\\srv\\share\\out.", false},
      {"\\\\srv.\\share \\r.txt", false},  // the root is not an element
      {"..\\..\\r.txt", false},
      {"C:\\", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(params::CheckLocalTarget(c.path, NameRules::Posix));
    EXPECT_TRUE(params::CheckLocalFolder(c.path, NameRules::Posix));
    for (auto windows : {params::CheckLocalTarget(c.path, NameRules::Windows),
                         params::CheckLocalFolder(c.path, NameRules::Windows)}) {
      EXPECT_EQ(!windows, c.windows_refuses);
      if (!windows) {
        EXPECT_EQ(windows.error(), params::InvalidLocalNameText(c.path));
      }
    }
  }
  EXPECT_EQ(params::InvalidLocalNameText("镜像.tsv."), "invalid local file name \"镜像.tsv.\"");
  EXPECT_EQ(params::InvalidLocalNameText("C:\\a\\r.txt."), R"(invalid local file name "C:\\a\\r.txt.")");
}

// A folder Windows would take for a device is refused by its name, as a
// folder on the way to a file and as a folder to make; a file's own device
// name is left to the open, which refuses it. Drive letters are no devices.
TEST(LocalTarget, DeviceNamedFolders) {
  struct Case {
    const char* path;
    const char* file_refusal;    // the element named, or "" when the file's path passes
    const char* folder_refusal;  // the same for the path as a folder
  } cases[] = {
      {"COM0\\r.txt", "COM0", "COM0"},
      {"C:\\data\\lpt\u00b3.x\\r.txt", "lpt\u00b3.x", "lpt\u00b3.x"},
      {"a/CONIN$/b", "CONIN$", "CONIN$"},
      {"\\\\srv\\share\\COM\u00b9\\x", "COM\u00b9", "COM\u00b9"},
      {"\\\\?\\D:\\com1\\r.txt", "com1", "com1"},
      {"con\\a.", "con", "con"},
      {"COM0", "", "COM0"},
      {"D:\\COM0", "", "COM0"},
      {"LPT0", "", "LPT0"},
      {"CON:", "", "CON:"},
      {"out\\com1:", "", "com1:"},
      {"nul.txt", "", "nul.txt"},
      {"COM10\\CONX\\x", "", ""},
      {"C:", "", ""},
      {"C:x", "", ""},
      {"C:\\", "", ""},
      {"\\\\.\\COM1", "", ""},  // the device form names a device on purpose; the open refuses it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(params::CheckLocalTarget(c.path, NameRules::Posix));
    EXPECT_TRUE(params::CheckLocalFolder(c.path, NameRules::Posix));
    const auto expect = [](const tl::expected<void, std::string>& got, std::string_view refused) {
      if (refused.empty()) {
        EXPECT_TRUE(got) << got.error();
      } else {
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), params::InvalidLocalNameText(refused));
      }
    };
    expect(params::CheckLocalTarget(c.path, NameRules::Windows), c.file_refusal);
    expect(params::CheckLocalFolder(c.path, NameRules::Windows), c.folder_refusal);
  }
}

}  // namespace
