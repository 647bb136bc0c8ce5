// The superuser's web download into its own file on a nearly full ext4
// disk, where a rename cannot serve (the folder is immutable: the copy waits
// in the cache folder and goes into the file). The room counted is the
// blocks free to any user: a copy that would fit only into the blocks ext4
// keeps for itself, which the superuser cannot write into either, is
// refused before the file is emptied, and the file stays as it was. The
// disk is an image made with no blocks kept for the superuser (mkfs.ext4
// -m 0), so that what is free beyond the blocks free to any user is ext4's
// own reserve alone. It is mounted in a mount namespace of the test's own,
// which only the superuser can arrange.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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
using nobodyrun::RunVorn;
using replaced::NamesIn;
using replaced::TemporaryFilesUnder;
using replaced::WebDownload;
using testsupport::FileOwner;
using testsupport::OwnerOf;
using testsupport::RunResult;

// One of the system's programs, run to its end: its errors, or "" where it
// ended well.
std::string RunSystemProgram(const std::vector<std::string>& argv) {
  const RunResult r = testsupport::RunProgram(argv, {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}}, "",
                                              testsupport::kRunLimit, {});
  return r.exit_code == 0 ? "" : argv[0] + " ended with " + std::to_string(r.exit_code) + ": " + r.out + r.err;
}

// A 64 MiB ext4 disk at `dir` made in the file `image`, with blocks of 4 KiB
// and none kept for the superuser, mounted in a mount namespace of this
// thread's own (so the machine's mounts never see it) and taken away again
// with the object (its loop device with it).
class Ext4Disk {
 public:
  Ext4Disk(const fs::path& image, const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, 64 << 20);
    failed_ = RunSystemProgram({"/usr/sbin/mkfs.ext4", "-q", "-F", "-m", "0", "-b", "4096", image.string()});
    if (!failed_.empty()) return;
    if (::unshare(CLONE_NEWNS) != 0) {
      refused_ = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refused_ = std::string("make the mounts private: ") + std::strerror(errno);
    } else {
      refused_ = RunSystemProgram({"/usr/bin/mount", "-t", "ext4", "-o", "loop", image.string(), dir.string()});
      mounted_ = refused_.empty();
    }
  }
  ~Ext4Disk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  Ext4Disk(const Ext4Disk&) = delete;
  Ext4Disk& operator=(const Ext4Disk&) = delete;
  // Why the image could not be made; empty where it was.
  const std::string& failed() const { return failed_; }
  // Why it could not be mounted; empty where it was.
  const std::string& refused() const { return refused_; }

 private:
  fs::path dir_;
  std::string failed_;
  std::string refused_;
  bool mounted_ = false;
};

constexpr int64_t kEarlierBytes = 64 << 10;
// What the disk keeps free to any user once it is filled.
constexpr int64_t kLeft = 512 << 10;

struct ReserveCase {
  const char* name;
  // What the file grows by, in blocks, from those free to any user (`free`)
  // and ext4's own reserve (`reserve`).
  int64_t (*growth)(int64_t free, int64_t reserve);
  bool written;  // else refused: "write T: no space left on device"
};

const ReserveCase kReserveCases[] = {
    {"GrowthFitsTheBlocksFreeToAnyUser", [](int64_t free, int64_t) { return free / 2; }, true},
    {"GrowthFitsOnlyExt4sOwnReserve", [](int64_t free, int64_t reserve) { return free + reserve / 2; }, false},
};

// Shown by its name where a case is listed.
void PrintTo(const ReserveCase& c, std::ostream* os) { *os << c.name; }

class ReplacedOnAFullExt4Disk : public ::testing::TestWithParam<ReserveCase> {};

TEST_P(ReplacedOnAFullExt4Disk, RootsCopyCountsTheBlocksFreeToAnyUser) {
  const ReserveCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a disk of its own, and an immutable folder";
  testsupport::TempDir root;
  const fs::path dir = root.path() / "out";
  const Ext4Disk disk(root.path() / "disk.img", dir);
  ASSERT_EQ(disk.failed(), "");
  if (!disk.refused().empty()) GTEST_SKIP() << "the ext4 image could not be mounted: " << disk.refused();

  // The earlier file, then a file that fills the disk up to kLeft free to
  // any user, all on the disk before it is measured.
  const fs::path target = dir / "a.bin";
  const std::string earlier(static_cast<size_t>(kEarlierBytes), 'e');
  std::ofstream(target, std::ios::binary) << earlier;
  ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
  struct statvfs vfs {};
  ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
  const int64_t block = static_cast<int64_t>(vfs.f_frsize);
  const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(filler, 0);
  const int64_t fill = static_cast<int64_t>(vfs.f_bavail) * block - kLeft;
  ASSERT_EQ(::posix_fallocate(filler, 0, fill), 0);
  ASSERT_EQ(::syncfs(filler), 0);
  ::close(filler);
  ASSERT_EQ(::statvfs(dir.c_str(), &vfs), 0);
  const int64_t free = static_cast<int64_t>(vfs.f_bavail);
  const int64_t reserve = static_cast<int64_t>(vfs.f_bfree) - free;
  ASSERT_GT(reserve, 2) << "no reserve of ext4's own beyond the blocks free to any user";
  const int64_t growth = c.growth(free, reserve);
  ASSERT_EQ(RunSystemProgram({"/usr/bin/chattr", "+i", dir.string()}), "");

  WebDownload writer(kEarlierBytes + growth * block);
  const fs::path home = HomeIn(root, writer.Env(), false);
  const FileOwner before = OwnerOf(target);
  const RunResult r = RunVorn(false, writer.Command(target, false), writer.Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  if (c.written) {
    EXPECT_EQ(writer.Failure(r), "");
    EXPECT_TRUE(testsupport::ReadFile(target) == writer.NewContent());
  } else {
    EXPECT_EQ(writer.Failure(r), "write " + target.string() + ": no space left on device");
    const std::string now = testsupport::ReadFile(target);
    EXPECT_TRUE(now == earlier) << now.size() << " bytes";
  }
  // Copied into: the same file.
  EXPECT_EQ(OwnerOf(target), before);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  EXPECT_EQ(RunSystemProgram({"/usr/bin/chattr", "-i", dir.string()}), "");
  std::vector<std::string> names = NamesIn(dir);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "filler", "lost+found"}));
}

INSTANTIATE_TEST_SUITE_P(WebDownload, ReplacedOnAFullExt4Disk, ::testing::ValuesIn(kReserveCases),
                         [](const ::testing::TestParamInfo<ReserveCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
