// POSIX systems: how a whole staged file (staged_file.h) takes the place of
// the file that stood at its target: renamed over it, or copied into it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/staged_file.h"
#include "platform/staged_file_guard.h"
#include "platform/staged_file_posix.h"

namespace platform {
namespace {

using staged::CopyFailure;
using staged::SameFile;

// Bytes copied at a time from the temporary file into the target.
constexpr size_t kCopyBuffer = size_t{256} << 10;

// Whether the folder open as `dir` lets this process rename another file
// over `file`, the target as it stands: a sticky folder lets only the owner
// of the file or of the folder (or the superuser).
bool MayRenameOver(int dir, const struct stat& file) {
  struct stat folder {};
  if (::fstat(dir, &folder) != 0) return false;
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t me = ::geteuid();
  return me == 0 || me == file.st_uid || me == folder.st_uid;
}

// Makes a rename in the folder open as `dir` durable, where the folder may
// be read; failures are ignored (the files are complete either way).
void SyncFolderAt(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

uint64_t BlocksFor(uint64_t bytes, uint64_t block) { return bytes / block + (bytes % block != 0 ? 1 : 0); }

// Whether the file system of the open file `out` has room for it to grow
// from what it holds (`now`) to `bytes`, in whole blocks; true where that
// cannot be told. Emptying it frees its length or its blocks on the disk,
// whichever is less (a file with holes frees only what it holds).
bool RoomToGrow(int out, const struct stat& now, uint64_t bytes) {
  struct statvfs vfs {};
  if (::fstatvfs(out, &vfs) != 0 || vfs.f_frsize == 0) return true;
  const uint64_t block = vfs.f_frsize;
  const uint64_t length = static_cast<uint64_t>(now.st_size > 0 ? now.st_size : 0);
  const uint64_t held = static_cast<uint64_t>(now.st_blocks > 0 ? now.st_blocks : 0) * 512;
  const uint64_t freed = std::min(BlocksFor(length, block), BlocksFor(held, block));
  const uint64_t wanted = BlocksFor(bytes, block);
  if (wanted <= freed) return true;
  // The blocks free to any user, for the superuser too: the free blocks
  // beside them may hold some that no one can use (ext4 keeps some for
  // itself), which statvfs does not tell apart from the superuser's own.
  return wanted - freed <= vfs.f_bavail;
}

}  // namespace

// Renames the temporary file over the target where it can take the place
// of the file Begin found there whole: it is beside the target, the folder
// lets this process replace what stands at the target now, and it takes
// the found file's owner and group, then its permission bits, then its
// access list (last: a change of mode would rewrite the list's mask). Where
// the found file had no access list, the temporary file has none either:
// the list a folder's default list gave it goes before its mode is set.
// False, with the target untouched, where it cannot.
bool StagedFile::RenameOver() {
  const int fd = static_cast<int>(handle_);
  if (!beside_ || in_place_) return false;
  struct stat now {};
  const bool there = ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) return false;
  // Something else planted there meanwhile is refused by the copy's open.
  if (there && (!S_ISREG(now.st_mode) || !MayRenameOver(folder_, now))) return false;
  struct stat found {};
  struct stat mine {};
  if (::fstat(held_, &found) != 0 || ::fstat(fd, &mine) != 0) return false;
  const uid_t uid = mine.st_uid != found.st_uid ? found.st_uid : static_cast<uid_t>(-1);
  const gid_t gid = mine.st_gid != found.st_gid ? found.st_gid : static_cast<gid_t>(-1);
  if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::fchown(fd, uid, gid) != 0) return false;
  if (access_list_.empty() && ::fremovexattr(fd, staged::kAccessList) != 0 && errno != ENODATA &&
      errno != ENOTSUP && errno != EOPNOTSUPP) {
    return false;
  }
  if (::fchmod(fd, found.st_mode & 0777) != 0) return false;
  if (!access_list_.empty() &&
      ::fsetxattr(fd, staged::kAccessList, access_list_.data(), access_list_.size(), 0) != 0) {
    return false;
  }
  if (!TempStillThere()) {
    temp_name_.clear();
    return false;
  }
  if (::renameat(folder_, temp_name_.c_str(), folder_, name_.c_str()) != 0) return false;
  temp_name_.clear();
  SyncFolderAt(folder_);
  return true;
}

// Copies the whole temporary file into the target, opened without being
// created (a file another user owns in a sticky folder may be opened so),
// then emptied and written: it keeps its owner, group, mode, extended
// attributes and links. Only the file Begin found is written, and only
// where the disk has room for what it grows by. A failure once it is
// emptied leaves it incomplete.
tl::expected<void, std::string> StagedFile::CopyIntoTarget() {
  // A signal that comes meanwhile, to this thread or another, waits until
  // the target is whole.
  const staged::CopyUnderWay copying;
  const staged::SignalsHeld held;
  // A signal is ending the process: the target is left as it is.
  if (!copying.started()) return tl::unexpected(Failure("write", EINTR));
  auto opened = OpenOwnForWritingAt(folder_, name_, target_, O_WRONLY, 0);
  if (!opened) return tl::unexpected(opened.error().Text(target_, SysErrorText));
  const int in = static_cast<int>(handle_);
  const int out = *opened;
  std::string failure;
  struct stat st {};
  struct stat found {};
  struct stat whole {};
  if (::fstat(out, &st) != 0 || ::fstat(held_, &found) != 0 || ::fstat(in, &whole) != 0) {
    failure = Failure("open", errno);
  } else if (!SameFile(st, found)) {
    failure = "replace " + target_ + ": the file was replaced during the transfer";
  } else if (!RoomToGrow(out, st, static_cast<uint64_t>(whole.st_size))) {
    failure = Failure("write", ENOSPC);
  } else if (::ftruncate(out, 0) != 0) {
    failure = Failure("truncate", errno);
  } else if (::lseek(in, 0, SEEK_SET) != 0) {
    failure = CopyFailure("read", target_, errno);
  } else {
    const std::unique_ptr<char[]> buf(new char[kCopyBuffer]);
    for (;;) {
      const ssize_t got = ReadSome(in, buf.get(), kCopyBuffer);
      if (got < 0) failure = CopyFailure("read", target_, errno);
      if (got <= 0) break;
      if (const int err = staged::WriteAll(out, std::string_view(buf.get(), static_cast<size_t>(got))); err != 0) {
        failure = Failure("write", err);
        break;
      }
    }
  }
  if (failure.empty() && SyncFile(out) != 0) failure = Failure("sync", errno);
  if (::close(out) != 0 && failure.empty()) failure = Failure("close", errno);
  if (!failure.empty()) return tl::unexpected(std::move(failure));
  return {};
}

}  // namespace platform
