// The web download's local side: the local-name rule, the target folder and
// one streamed answer written to a file (redirects, refused local files,
// failed writes, a stop).
#include "transfer/web_download.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "unit/data/data_rig.h"

namespace {

namespace fs = std::filesystem;
using fake::Answer;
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
      {"...", "...", nullptr},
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
  };
  for (const auto& c : cases) {
    for (NameRules rules : {NameRules::Posix, NameRules::Windows}) {
      const std::string want = rules == NameRules::Windows && c.windows ? c.windows : c.posix;
      auto got = transfer::LocalFileName(c.remote, rules);
      EXPECT_EQ(got ? *got : got.error(), want) << c.remote << (rules == NameRules::Windows ? " (windows)" : "");
    }
  }
}

TEST(WebDownload, PrepareLocalDir) {
  testsupport::TempDir tmp;
  const std::string file = tmp.Write("file", "x");
  auto made = transfer::PrepareLocalDir("  " + tmp.Path("a/b") + "\t");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, tmp.Path("a/b"));
  EXPECT_TRUE(fs::is_directory(*made));

  struct Case {
    std::string target;
    std::string want;
  } cases[] = {
      {file, "create target dir: mkdir " + file + ": not a directory"},
      {file + "/x", "create target dir: mkdir " + file + "/x: Not a directory"},
  };
  for (const auto& c : cases) {
    auto got = transfer::PrepareLocalDir(c.target);
    EXPECT_EQ(got ? "made " + *got : got.error(), c.want);
  }
}

// One file fetched from the fake platform into a temporary folder.
struct FetchRig {
  fake::FakePlatform fp;
  datatest::DataRig rig{fp.BaseURL()};
  testsupport::TempDir dir;
  std::string local = dir.Path("out.bin");
  tl::expected<int64_t, std::string> Fetch(const std::string& path = "/dl", std::stop_token stop = {}) {
    return transfer::FetchToFile(*rig.http, fp.BaseURL() + path, local, 0, stop);
  }
};

TEST(WebDownload, FollowsARedirectOnTheOriginAndKeepsOnlyTheFinalBody) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Text(std::string(5000, 'm'), 302).Header("Location", "/dl2"));
  r.fp.On("GET", "/dl2", Answer::Generated(70000));
  auto got = r.Fetch();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, 70000);
  EXPECT_EQ(testsupport::ReadFile(r.local), fake::PatternText(0, 70000));
}

TEST(WebDownload, RefusesALinkOrFolderWhereTheFileGoes) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Generated(10));
  const std::string elsewhere = r.dir.Write("elsewhere", "keep");
  fs::create_symlink(elsewhere, r.local);
  auto got = r.Fetch();
  EXPECT_EQ(got ? "ok" : got.error(), r.local + " is a symbolic link; refusing to follow it");
  EXPECT_EQ(testsupport::ReadFile(elsewhere), "keep");

  fs::remove(r.local);
  fs::create_directory(r.local);
  got = r.Fetch();
  EXPECT_EQ(got ? "ok" : got.error(), "open " + r.local + ": is a directory");
  EXPECT_TRUE(fs::is_directory(r.local));
  EXPECT_EQ(r.dir.Tree(), (std::vector<std::string>{"elsewhere", "out.bin"}));
}

// A write that fails half-way (the file size limit) fails the file and
// leaves nothing behind.
TEST(WebDownload, AFailedWriteRemovesThePartialFile) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Generated(1 << 20));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto got = r.Fetch();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(got ? "ok" : got.error(), "write " + r.local + ": file too large");
  EXPECT_TRUE(fs::is_empty(r.dir.path()));
}

TEST(WebDownload, AStopEndsTheRequestWithoutAFile) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Generated(100));  // may never be reached
  std::stop_source stop;
  stop.request_stop();
  auto got = r.Fetch("/dl", stop.get_token());
  EXPECT_EQ(got ? "ok" : got.error(), "Get \"" + r.fp.BaseURL() + "/dl\": context canceled");
  EXPECT_TRUE(fs::is_empty(r.dir.path()));
}

}  // namespace
