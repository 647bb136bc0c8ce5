// The local name of a remote file in a web download, under the rules of
// either file system.
#include "transfer/local_name.h"

#include <gtest/gtest.h>

namespace {

using transfer::NameRules;

TEST(WebDownload, LocalFileName) {
  struct Case {
    const char* remote;
    const char* posix;    // the local name, or the refusal
    const char* windows;  // nullptr: as posix
  } cases[] = {
      {"a.txt", "a.txt", nullptr},
      {"raw/2024/a.txt", "a.txt", nullptr},
      {"raw\\a.txt", "a.txt", nullptr},
      {"../../etc/passwd", "passwd", nullptr},
      {"样本 1.txt", "样本 1.txt", nullptr},
      {"...", "...", R"(invalid local file name "...")"},
      {"", R"(invalid local file name "")", nullptr},
      {".", R"(invalid local file name ".")", nullptr},
      {"..", R"(invalid local file name "..")", nullptr},
      {"raw/..", R"(invalid local file name "raw/..")", nullptr},
      {"raw/", R"(invalid local file name "raw/")", nullptr},
      {"raw\\", R"(invalid local file name "raw\\")", nullptr},
      {"a\nb.txt", R"(invalid local file name "a\nb.txt")", nullptr},
      {"a\x7f.txt", R"(invalid local file name "a\x7f.txt")", nullptr},
      {"a\u0085.txt", R"(invalid local file name "a\u0085.txt")", nullptr},  // a C1 control
      {"C:evil.txt", "C:evil.txt", R"(invalid local file name "C:evil.txt")"},
      {"NUL", "NUL", R"(invalid local file name "NUL")"},
      {"dir/con.txt", "con.txt", R"(invalid local file name "dir/con.txt")"},
      {"Com1.log", "Com1.log", R"(invalid local file name "Com1.log")"},
      {"LPT9", "LPT9", R"(invalid local file name "LPT9")"},
      {"console.txt", "console.txt", nullptr},
      {"com10", "com10", nullptr},
      {"COM0", "COM0", R"(invalid local file name "COM0")"},
      {"lpt0.txt", "lpt0.txt", R"(invalid local file name "lpt0.txt")"},
      {"COM\u00b9", "COM\u00b9", "invalid local file name \"COM\u00b9\""},  // superscript digits
      {"lpt\u00b2.log", "lpt\u00b2.log", "invalid local file name \"lpt\u00b2.log\""},
      {"Com\u00b3 ", "Com\u00b3 ", "invalid local file name \"Com\u00b3 \""},
      {"COM\u2074", "COM\u2074", nullptr},  // a superscript 4 names no port
      {"com\u00b9\u00b9", "com\u00b9\u00b9", nullptr},
      // Windows would write these without their last dot or blank, over
      // another file of the batch or of the user's.
      {"x.txt.", "x.txt.", R"(invalid local file name "x.txt.")"},
      {"x.txt ", "x.txt ", R"(invalid local file name "x.txt ")"},
      {"raw/报告.pdf.", "报告.pdf.", "invalid local file name \"raw/报告.pdf.\""},
      {"a. ", "a. ", R"(invalid local file name "a. ")"},
      {"a .txt", "a .txt", nullptr},
      {".profile", ".profile", nullptr},
      // Characters no Windows file name holds.
      {"q?.txt", "q?.txt", R"(invalid local file name "q?.txt")"},
      {"a*.txt", "a*.txt", R"(invalid local file name "a*.txt")"},
      {"a<b.txt", "a<b.txt", R"(invalid local file name "a<b.txt")"},
      {"a>b.txt", "a>b.txt", R"(invalid local file name "a>b.txt")"},
      {"a\"b.txt", "a\"b.txt", R"(invalid local file name "a\"b.txt")"},
      {"a|b.txt", "a|b.txt", R"(invalid local file name "a|b.txt")"},
  };
  for (const auto& c : cases) {
    for (NameRules rules : {NameRules::Posix, NameRules::Windows}) {
      const std::string want = rules == NameRules::Windows && c.windows ? c.windows : c.posix;
      auto got = transfer::LocalFileName(c.remote, rules);
      EXPECT_EQ(got ? *got : got.error(), want) << c.remote << (rules == NameRules::Windows ? " (windows)" : "");
    }
  }
}

}  // namespace
