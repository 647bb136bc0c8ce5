// The web download's local side: the target folder and one streamed answer
// written to a file (redirects, refused local files, failed writes, a stop).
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

// Exercises the download's handling of local files, with a fake platform answering the requests.
// The folder test calls the preparation step alone; the others use a rig that fetches one answer
// into out.bin in a temporary folder. A fetch gives the byte count or an error text, and the
// folder is then inspected for the file or for leftovers. Failed fetches must leave the folder as
// it was before.
TEST(WebDownload, PrepareLocalDir) {
  testsupport::TempDir tmp;
  const std::string file = tmp.Write("file", "x");
  // Blanks and the tab around the path are trimmed, and both missing levels are created.
  auto made = transfer::PrepareLocalDir("  " + tmp.Path("a/b") + "\t");
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(*made, tmp.Path("a/b"));
  EXPECT_TRUE(fs::is_directory(*made));

  // The two messages differ in case because they mark different failures: the target itself exists
  // as a file, or a file stands where a parent folder is needed.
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
  // Members are built in the order written: the rig needs the platform's address and the local
  // path needs the folder, so moving them would read members not yet built.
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
  // The redirect carries a body of its own. Its 5000 bytes must not reach the file or the returned
  // count, which is 70000 for the final answer alone.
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

  // This removes the link and not the file it points to, which the folder listing at the end still
  // expects.
  fs::remove(r.local);
  fs::create_directory(r.local);
  got = r.Fetch();
  EXPECT_EQ(got ? "ok" : got.error(), "open " + r.local + ": is a directory");
  EXPECT_TRUE(fs::is_directory(r.local));
  // The listing also shows that no temporary copy stayed behind after the two refusals.
  EXPECT_EQ(r.dir.Tree(), (std::vector<std::string>{"elsewhere", "out.bin"}));
}

// A write that fails half-way (the file size limit) fails the file and
// leaves nothing behind.
TEST(WebDownload, AFailedWriteRemovesThePartialFile) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Generated(1 << 20));
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a write passes the limit; ignored, it lets the
  // write fail with an error the code can report.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Just the soft limit is lowered, so it can be raised again without privileges. The answer has
  // 1048576 bytes, so writing fails after about a tenth.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto got = r.Fetch();
  // Limit and handler belong to the whole process, so they are put back before the checks and
  // before other tests run.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(got ? "ok" : got.error(), "write temporary copy of " + r.local + ": file too large");
  EXPECT_TRUE(fs::is_empty(r.dir.path()));
}

TEST(WebDownload, AStopEndsTheRequestWithoutAFile) {
  FetchRig r;
  r.fp.On("GET", "/dl", Answer::Generated(100));  // may never be reached
  std::stop_source stop;
  // The stop is requested before the fetch starts, so the result does not depend on timing.
  stop.request_stop();
  auto got = r.Fetch("/dl", stop.get_token());
  EXPECT_EQ(got ? "ok" : got.error(), "Get \"" + r.fp.BaseURL() + "/dl\": context canceled");
  EXPECT_TRUE(fs::is_empty(r.dir.path()));
}

}  // namespace
