#include "platform/staged_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/home.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/staged_file_guard.h"

namespace platform {
namespace {

// Bytes copied at a time from the temporary file into the target.
constexpr size_t kCopyBuffer = size_t{256} << 10;

// Where a copy waits whose target's folder takes no new file:
// ~/.cache/vorn; empty without a home folder.
std::string CacheFolder() {
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : JoinPath(JoinPath(home, ".cache"), "vorn");
}

// "<op> temporary copy of T: <cause>".
std::string CopyFailure(const char* op, const std::string& target, int sys_errno) {
  return std::string(op) + " temporary copy of " + target + ": " + SysErrorText(sys_errno);
}

// Writes `data` whole: 0, or the errno of the write that failed.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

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

// Whether the open file carries a POSIX access list, which a rename would
// lose (its mask would become the group's bits). A list that cannot be read
// counts as one: the file is then written into, which keeps whatever it has.
bool HasAccessList(int fd) {
  if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP;
}

// Opens a folder to work in relative to it: searched, never read, so that
// a folder this process may only pass through works too.
int OpenFolder(const std::string& dir) {
  return ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// Makes a rename in the folder open as `dir` durable, where the folder may
// be read; failures are ignored (the files are complete either way).
void SyncFolderAt(int dir) {
  const int fd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

int StagedFile::MakeTemp(int dir, const std::string& near, unsigned bits) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    RandomBytes(random, sizeof random);
    temp_ = TempNameFor(near, random);
    temp_name_ = FileNameOf(temp_);
    const int fd = ::openat(dir, temp_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(bits));
    if (fd >= 0) return fd;
    if (errno != EEXIST && errno != EINTR) break;
  }
  const int err = errno;
  temp_.clear();
  temp_name_.clear();
  errno = err;
  return -1;
}

tl::expected<StagedFile, std::string> StagedFile::Begin(const std::string& target, unsigned mode) {
  StagedFile f;
  f.target_ = target;
  // "dir/" names the folder itself, which is refused as a folder.
  f.name_ = FileNameOf(target);
  if (f.name_.empty()) f.name_ = ".";
  f.folder_ = OpenFolder(ParentFolder(target));
  if (f.folder_ < 0) return tl::unexpected(f.Failure("open", errno));
  if (auto there = OpenOwnForWritingAt(f.folder_, f.name_, target, O_WRONLY, 0); there) {
    struct stat st {};
    const bool seen = ::fstat(*there, &st) == 0;
    const int err = errno;
    if (seen) f.in_place_ = HasAccessList(*there);
    ::close(*there);
    if (!seen) return tl::unexpected(f.Failure("open", err));
    f.replaces_ = true;
    f.bits_ = st.st_mode & 0777;
    f.device_ = static_cast<uint64_t>(st.st_dev);
    f.inode_ = static_cast<uint64_t>(st.st_ino);
  } else if (!there.error().refusal.empty() || there.error().sys_errno != ENOENT) {
    return tl::unexpected(there.error().Text(target, SysErrorText));
  }

  // A signal that comes before the guard knows the file waits until it does.
  staged::SignalsHeld held;
  // A file that will replace another stays private until it is whole (no
  // one else may write into it meanwhile); a new one is made with `mode`
  // less the umask.
  int fd = f.MakeTemp(f.folder_, target, f.replaces_ ? 0600 : mode);
  if (fd < 0 && f.replaces_ && (errno == EACCES || errno == EPERM)) {
    // The folder takes no new file, but the target may be written: the copy
    // waits in the cache folder and goes into the target once whole.
    const int beside = errno;
    const std::string cache = CacheFolder();
    if (!cache.empty()) {
      const std::string where = "create temporary copy of " + target + " in " + cache + ": ";
      if (auto made = MakeDirectories(cache, 0700); !made) return tl::unexpected(where + made.error());
      f.beside_ = false;
      f.cache_ = OpenFolder(cache);
      if (f.cache_ < 0) return tl::unexpected(where + SysErrorText(errno));
      fd = f.MakeTemp(f.cache_, JoinPath(cache, FileNameOf(target)), 0600);
      if (fd < 0) return tl::unexpected(where + SysErrorText(errno));
    }
    if (fd < 0) errno = beside;
  }
  if (fd < 0) return tl::unexpected(f.CreateFailure(errno));
  f.handle_ = fd;
  f.guard_ = staged::Guard(f.TempFolder(), f.temp_name_);
  if (f.guard_ < 0) return tl::unexpected(f.CreateFailure(EMFILE));
  return f;
}

tl::expected<void, std::string> StagedFile::Write(std::string_view data) {
  if (const int err = WriteAll(static_cast<int>(handle_), data); err != 0) {
    return tl::unexpected(CopyFailure("write", target_, err));
  }
  return {};
}

void StagedFile::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

tl::expected<void, std::string> StagedFile::Commit() {
  if (!replaces_) return CommitNew();
  tl::expected<void, std::string> done;
  // The data reaches the disk before a rename can make it the file.
  if (beside_ && !in_place_ && SyncFile(static_cast<int>(handle_)) != 0) {
    done = tl::unexpected(CopyFailure("sync", target_, errno));
  } else if (!RenameOver()) {
    done = CopyIntoTarget();
  }
  Discard();
  return done;
}

bool StagedFile::TempStillThere() const {
  struct stat mine {};
  struct stat named {};
  return ::fstat(static_cast<int>(handle_), &mine) == 0 &&
         ::fstatat(TempFolder(), temp_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(mine, named);
}

tl::expected<void, std::string> StagedFile::CommitNew() {
  std::string failure;
  // The name that is renamed must still be the file written: one put in its
  // place meanwhile is not this process's to publish, nor to remove.
  if (!TempStillThere()) {
    temp_name_.clear();
    failure = Failure("replace", ENOENT);
  } else if (::close(static_cast<int>(std::exchange(handle_, -1))) != 0) {
    failure = CopyFailure("close", target_, errno);
  } else if (::renameat(folder_, temp_name_.c_str(), folder_, name_.c_str()) != 0) {
    failure = Failure("replace", errno);
  }
  if (failure.empty()) temp_name_.clear();
  Discard();
  if (!failure.empty()) return tl::unexpected(std::move(failure));
  return {};
}

// Renames the temporary file over the target where it can take the
// target's place whole: it is beside the target, the target has no access
// list, the folder lets this process replace the target, and it takes the
// target's owner and group, then its permission bits. False, with the
// target untouched, where it cannot.
bool StagedFile::RenameOver() {
  const int fd = static_cast<int>(handle_);
  if (!beside_ || in_place_) return false;
  struct stat now {};
  const bool there = ::fstatat(folder_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
  if (!there && errno != ENOENT) return false;
  // Something else planted there meanwhile is refused by the copy's open.
  if (there && (!S_ISREG(now.st_mode) || !MayRenameOver(folder_, now))) return false;
  if (there) {
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) return false;
    const uid_t uid = mine.st_uid != now.st_uid ? now.st_uid : static_cast<uid_t>(-1);
    const gid_t gid = mine.st_gid != now.st_gid ? now.st_gid : static_cast<gid_t>(-1);
    if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) && ::fchown(fd, uid, gid) != 0) return false;
  }
  // A target gone meanwhile is made anew with the bits it had.
  if (::fchmod(fd, there ? now.st_mode & 0777 : static_cast<mode_t>(bits_)) != 0) return false;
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
// attributes and links. A failure on the way leaves it incomplete.
tl::expected<void, std::string> StagedFile::CopyIntoTarget() {
  // A signal that comes meanwhile waits until the target is whole.
  staged::SignalsHeld held;
  auto opened = OpenOwnForWritingAt(folder_, name_, target_, O_WRONLY, 0);
  if (!opened) return tl::unexpected(opened.error().Text(target_, SysErrorText));
  const int in = static_cast<int>(handle_);
  const int out = *opened;
  std::string failure;
  struct stat st {};
  if (::fstat(out, &st) != 0) {
    failure = Failure("open", errno);
  } else if (static_cast<uint64_t>(st.st_dev) != device_ || static_cast<uint64_t>(st.st_ino) != inode_) {
    failure = "replace " + target_ + ": the file was replaced during the transfer";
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
      if (const int err = WriteAll(out, std::string_view(buf.get(), static_cast<size_t>(got))); err != 0) {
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

void StagedFile::Discard() {
  Close();
  if (!temp_name_.empty()) (void)::unlinkat(TempFolder(), temp_name_.c_str(), 0);
  temp_.clear();
  temp_name_.clear();
  // The guard's slot names the folders' descriptors: freed before they close.
  staged::Unguard(std::exchange(guard_, -1));
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
  if (cache_ >= 0) ::close(std::exchange(cache_, -1));
}

}  // namespace platform
