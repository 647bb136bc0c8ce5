// A signal that ends vorn at the moment a staged file is made, or one taken
// by another thread whose handler is slow (held in the preloaded library)
// while the copy into the replaced file would begin: the file stays as it
// was or takes the download whole, never emptied or half written, and no
// temporary file is left anywhere. vorn runs as uid 65534 (the file copied
// into: another user's file in a sticky folder, or its own in a folder it
// cannot write, the copy waiting in its cache folder), which only the
// superuser can arrange.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "nobody_run.h"
#include "replaced_file.h"
#include "support/file_owner.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;
using nobodyrun::HomeIn;
using nobodyrun::kNobody;
using nobodyrun::RunVorn;
using replaced::EarlierFileIn;
using replaced::kEarlier;
using replaced::NamesIn;
using replaced::TemporaryFilesUnder;
using replaced::WebDownload;
using testsupport::FileOwner;
using testsupport::OwnerOf;
using testsupport::RunResult;

struct RaceCase {
  const char* name;
  // When SIGINT comes (VORN_TEST_SIGNAL_AT of the preloaded library): right
  // after the temporary file is made ("made"), right before it is made, its
  // handler held at its raise until it is there ("named"), or during the
  // download, its handler then held at its unlinkat or raise until the copy
  // has begun.
  const char* at;
  bool cache_route;  // the folder takes no new file: the copy waits in the cache folder
  // Only the earlier file may be left: the signal came before any copy
  // could begin (else the download, whole, is as good).
  bool earlier_only;
};

const RaceCase kRaces[] = {
    {"MadeBesideTheTarget", "made", false, false},
    {"MadeInTheCacheFolder", "made", true, false},
    {"HandlerEndingAsTheFileIsMade", "named", false, false},
    {"HandlerHeldAtUnlinkat", "unlinkat", false, true},
    {"HandlerHeldAtRaise", "raise", false, true},
    {"HandlerHeldAtUnlinkatOnTheCacheRoute", "unlinkat", true, true},
};

// Shown by its name where a case is listed.
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class ReplacedFileSignalRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(ReplacedFileSignalRace, LeavesTheFileWholeAndNoTemporaryFile) {
  const RaceCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run vorn as uid 65534";
  WebDownload writer;
  testsupport::TempDir root;
  const fs::path home = HomeIn(root, writer.Env(), true);
  // Root's file that everyone may write in a sticky folder, or uid 65534's
  // own in its folder that it may not write.
  const uid_t owner = c.cache_route ? kNobody : 0;
  const fs::path target = EarlierFileIn(root, owner, owner, c.cache_route ? 0644 : 0666);
  const fs::path dir = target.parent_path();
  ASSERT_EQ(::chown(dir.c_str(), owner, owner), 0);
  ASSERT_EQ(::chmod(dir.c_str(), c.cache_route ? 0555 : 01777), 0);
  const FileOwner before = OwnerOf(target);

  testsupport::PreloadLibrary(writer.MutableEnv(),
                              nobodyrun::ReachableCopyOf(testsupport::SignalThreadLibrary()).string());
  writer.MutableEnv().SetEnv("VORN_TEST_SIGNAL_FILE", target.string());
  writer.MutableEnv().SetEnv("VORN_TEST_SIGNAL_AT", c.at);
  const RunResult r = RunVorn(true, writer.Command(target, false), writer.Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  const std::string now = testsupport::ReadFile(target);
  const bool earlier = now == kEarlier;
  EXPECT_TRUE(earlier || (!c.earlier_only && now == writer.NewContent())) << now.size() << " bytes";
  // Ended by the signal; or, where vorn ended first while the handler was
  // held, with the copy refused as interrupted (or, the signal sent as the
  // file was made still on its way, with the download written).
  if (r.term_signal != SIGINT) {
    EXPECT_EQ(writer.Failure(r), earlier ? "write " + target.string() + ": interrupted system call" : "");
  }
  EXPECT_EQ(OwnerOf(target), before);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.bin"});
}

INSTANTIATE_TEST_SUITE_P(WebDownload, ReplacedFileSignalRace, ::testing::ValuesIn(kRaces),
                         [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

}  // namespace
