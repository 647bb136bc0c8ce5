// A local file that the web download replaces on a disk with little room,
// and a signal that comes while the new file is copied into the old one
// and is taken by another thread than the one copying. A file renamed over
// the target takes its access list; a copy is made only where the disk has
// room for what the file grows by, else the earlier file stays as it was; a
// signal during the copy ends vorn once the file is whole. vorn runs as uid
// 65534 where the file must be copied into (another user's file in a
// sticky folder), which only the superuser can arrange, as it alone can
// mount the small disk (a tmpfs in a mount namespace of the test's own).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "nobody_run.h"
#include "replaced_file.h"
#include "support/fake_platform.h"
#include "support/file_owner.h"
#include "support/temp_dir.h"
#include "support/vorn_process.h"

namespace {

namespace fs = std::filesystem;
using nobodyrun::HomeIn;
using nobodyrun::kNobody;
using nobodyrun::RunVorn;
using replaced::AccessListAt;
using replaced::NamesIn;
using replaced::TemporaryFilesUnder;
using replaced::WebDownload;
using testsupport::FileOwner;
using testsupport::OwnerOf;
using testsupport::RunResult;

constexpr int64_t kKiB = 1024;

// A tmpfs of 1 MiB at `dir`, in a mount namespace of this thread's own (so
// the machine's mounts never see it), taken away again with the object.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& dir) : dir_(dir) {
    fs::create_directories(dir);
    if (::unshare(CLONE_NEWNS) != 0) {
      refused_ = std::string("unshare: ") + std::strerror(errno);
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      refused_ = std::string("make the mounts private: ") + std::strerror(errno);
    } else if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
      refused_ = std::string("mount a tmpfs: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  // Why the disk could not be made; empty where it was.
  const std::string& refused() const { return refused_; }

 private:
  fs::path dir_;
  std::string refused_;
  bool mounted_ = false;
};

// The earlier file at `target`: `bytes` bytes of its own, of the owner and
// mode given.
std::string EarlierFile(const fs::path& target, int64_t bytes, uid_t uid, unsigned mode) {
  const std::string text(static_cast<size_t>(bytes), 'e');
  std::ofstream(target, std::ios::binary) << text;
  EXPECT_EQ(::chown(target.c_str(), uid, uid), 0);
  EXPECT_EQ(::chmod(target.c_str(), mode), 0);
  return text;
}

struct DiskCase {
  const char* name;
  bool as_nobody;  // vorn runs as uid 65534 in a sticky folder (the file copied into), else as root
  int64_t earlier_bytes;
  int64_t new_bytes;
  bool access_list;  // the earlier file carries one
  bool written;      // else it fails with "write T: no space left on device"
};

const DiskCase kDiskCases[] = {
    // The temporary file and the earlier one fit together, and the new one
    // takes the earlier one's place by rename.
    {"AccessListFileRenamedWithItsList", false, 200 * kKiB, 600 * kKiB, true, true},
    // Emptied, the file would grow by 400 KiB where some 224 KiB are free.
    {"NoRoomForTheCopy", true, 200 * kKiB, 600 * kKiB, false, false},
    // It grows by 100 KiB where some 124 KiB are free: less than the whole
    // new file, but room enough once the file is emptied.
    {"RoomOnceTheFileIsEmptied", true, 400 * kKiB, 500 * kKiB, false, true},
};

// Shown by its name where a case is listed.
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class ReplacedOnASmallDisk : public ::testing::TestWithParam<DiskCase> {};

TEST_P(ReplacedOnASmallDisk, KeepsTheEarlierFileOrWritesTheNewOneWhole) {
  const DiskCase& c = GetParam();
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: a disk of its own, and a user who copies into the file";
  WebDownload writer(c.new_bytes);
  testsupport::TempDir root;
  const fs::path home = HomeIn(root, writer.Env(), c.as_nobody);
  const fs::path dir = root.path() / "out";
  const SmallDisk disk(dir);
  if (!disk.refused().empty()) GTEST_SKIP() << disk.refused();
  const fs::path target = dir / "a.bin";
  const std::string earlier = EarlierFile(target, c.earlier_bytes, 0, c.as_nobody ? 0666 : 0640);
  if (c.access_list) {
    const std::string list = testsupport::AccessListOf0640WithUser1000();
    if (::setxattr(target.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
      GTEST_SKIP() << "the file system keeps no access lists: " << std::strerror(errno);
    }
  }
  ASSERT_EQ(::chmod(dir.c_str(), c.as_nobody ? 01777 : 0755), 0);
  const FileOwner before = OwnerOf(target);
  const std::string list_before = AccessListAt(target);

  const RunResult r = RunVorn(c.as_nobody, writer.Command(target, false), writer.Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  const FileOwner after = OwnerOf(target);
  if (c.written) {
    EXPECT_EQ(writer.Failure(r), "");
    EXPECT_TRUE(testsupport::ReadFile(target) == writer.NewContent());
    EXPECT_EQ((FileOwner{after.uid, after.gid, after.mode, before.inode}), before);
    // Renamed over the earlier file where it may be, else copied into it.
    if (c.as_nobody) {
      EXPECT_EQ(after.inode, before.inode);
    } else {
      EXPECT_NE(after.inode, before.inode);
    }
  } else {
    EXPECT_EQ(writer.Failure(r), "write " + target.string() + ": no space left on device");
    EXPECT_TRUE(testsupport::ReadFile(target) == earlier);
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(AccessListAt(target), list_before);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.bin"});
}

INSTANTIATE_TEST_SUITE_P(WebDownload, ReplacedOnASmallDisk, ::testing::ValuesIn(kDiskCases),
                         [](const ::testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// SIGINT sent to vorn as the copy into another user's file begins, and
// taken by a thread of vorn's that holds no signal back: vorn ends by the
// signal once the file is whole, and leaves no temporary file.
TEST(ReplacedFileSignal, TakenByAnotherThreadDuringTheCopy) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run vorn as uid 65534";
  WebDownload writer;
  testsupport::TempDir root;
  const fs::path home = HomeIn(root, writer.Env(), true);
  const fs::path dir = root.path() / "out";
  fs::create_directory(dir);
  const fs::path target = dir / "a.bin";
  EarlierFile(target, 1000, 0, 0666);
  ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
  const FileOwner before = OwnerOf(target);

  testsupport::PreloadLibrary(writer.MutableEnv(),
                              nobodyrun::ReachableCopyOf(testsupport::SignalThreadLibrary()).string());
  writer.MutableEnv().SetEnv("VORN_TEST_SIGNAL_FILE", target.string());
  const RunResult r = RunVorn(true, writer.Command(target, false), writer.Env(), home, root);
  ASSERT_FALSE(r.timed_out);

  EXPECT_EQ(r.term_signal, SIGINT) << r.exit_code << " " << r.out << r.err;
  EXPECT_TRUE(testsupport::ReadFile(target) == writer.NewContent());
  EXPECT_EQ(OwnerOf(target), before);
  EXPECT_EQ(TemporaryFilesUnder(root.path()), std::vector<std::string>{});
  EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"a.bin"});
}

}  // namespace
