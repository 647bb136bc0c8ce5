// A local path the user names for vorn to write: refused under Windows rules
// when Windows would make it under another name, kept as it is elsewhere.
#include "params/local_target.h"

#include <gtest/gtest.h>

namespace {

using platform::NameRules;

TEST(LocalTarget, LastElementEndingInADotOrBlank) {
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
      {"a./r.txt", false},  // only the last element: Windows opens "a" the same way every time
      {"C:\\", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_TRUE(params::CheckLocalTarget(c.path, NameRules::Posix));
    auto windows = params::CheckLocalTarget(c.path, NameRules::Windows);
    EXPECT_EQ(!windows, c.windows_refuses);
    if (!windows) {
      EXPECT_EQ(windows.error(), params::InvalidLocalNameText(c.path));
    }
  }
  EXPECT_EQ(params::InvalidLocalNameText("镜像.tsv."), "invalid local file name \"镜像.tsv.\"");
  EXPECT_EQ(params::InvalidLocalNameText("C:\\a\\r.txt."), R"(invalid local file name "C:\\a\\r.txt.")");
}

}  // namespace
