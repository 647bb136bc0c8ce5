#include "platform/staged_file.h"

#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/home.h"
#include "platform/local_files.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/staged_file_guard.h"
#include "platform/staged_file_posix.h"

namespace platform {
namespace {

using staged::CopyFailure;
using staged::SameFile;

// Where a copy waits whose target's folder takes no new file:
// ~/.cache/vorn; empty without a home folder.
std::string CacheFolder() {
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : JoinPath(JoinPath(home, ".cache"), "vorn");
}

// The POSIX access list of the open file as its attribute holds it, empty
// where it has none; nothing where it cannot be read (the file is then
// written into, which keeps whatever it has).
std::optional<std::string> AccessListOf(int fd) {
  // The most an attribute's value may hold.
  std::string list(XATTR_SIZE_MAX, '\0');
  const ssize_t n = ::fgetxattr(fd, staged::kAccessList, list.data(), list.size());
  if (n >= 0) {
    list.resize(static_cast<size_t>(n));
    return list;
  }
  if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return std::string();
  return std::nullopt;
}

// Opens a folder to work in relative to it: searched, never read, so that
// a folder this process may only pass through works too.
int OpenFolder(const std::string& dir) {
  return ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int StagedFile::MakeTemp(int dir, const std::string& near, unsigned bits) {
  // A guarded signal that comes while names are tried, to whichever thread,
  // waits until the file is made (and then removes it) or its name is let
  // go: a handler never reads half a name, removes no file of another's,
  // and never ends the process between looking for the file and its making.
  const staged::CopyUnderWay making;
  const staged::SignalsHeld held;
  if (!making.started()) {
    errno = EINTR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    RandomBytes(random, sizeof random);
    temp_ = TempNameFor(near, random);
    temp_name_ = FileNameOf(temp_);
    // Guarded before the file is made, so that a signal that waited for it
    // removes it.
    if (!staged::GuardName(guard_, dir, temp_name_)) {
      errno = ENAMETOOLONG;
      break;
    }
    const int fd = ::openat(dir, temp_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(bits));
    if (fd >= 0) return fd;
    // No file of this process's under the name: let go before the next one.
    const int err = errno;
    staged::LetGo(guard_);
    errno = err;
    if (errno != EEXIST && errno != EINTR) break;
  }
  const int err = errno;
  temp_.clear();
  temp_name_.clear();
  errno = err;
  return -1;
}

tl::expected<void, std::string> StagedFile::HoldTarget() {
  // A file put in the place of the one opened, between the two opens below,
  // is looked at again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto there = OpenOwnForWritingAt(folder_, name_, target_, O_WRONLY, 0);
    if (!there) {
      if (there.error().refusal.empty() && there.error().sys_errno == ENOENT) return {};
      return tl::unexpected(there.error().Text(target_, SysErrorText));
    }
    struct stat opened {};
    struct stat held {};
    int err = ::fstat(*there, &opened) == 0 ? 0 : errno;
    std::optional<std::string> list;
    if (err == 0) list = AccessListOf(*there);
    ::close(*there);
    if (err == 0) {
      // Held, but neither read nor written: the file may still be run.
      held_ = ::openat(folder_, name_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (held_ < 0 && errno == ENOENT) continue;
      if (held_ < 0 || ::fstat(held_, &held) != 0) err = errno;
    }
    if (err != 0) return tl::unexpected(Failure("open", err));
    if (SameFile(opened, held)) {
      replaces_ = true;
      in_place_ = !list.has_value();
      access_list_ = list.value_or(std::string());
      return {};
    }
    ::close(std::exchange(held_, -1));
  }
  return tl::unexpected("replace " + target_ + ": the file was replaced during the transfer");
}

tl::expected<StagedFile, std::string> StagedFile::Begin(const std::string& target, unsigned mode) {
  StagedFile f;
  f.target_ = target;
  // "dir/" names the folder itself, which is refused as a folder.
  f.name_ = FileNameOf(target);
  if (f.name_.empty()) f.name_ = ".";
  f.folder_ = OpenFolder(ParentFolder(target));
  if (f.folder_ < 0) return tl::unexpected(f.Failure("open", errno));
  if (auto found = f.HoldTarget(); !found) return tl::unexpected(std::move(found.error()));

  // The handlers are installed before any file is made.
  f.guard_ = staged::Guard();
  if (f.guard_ < 0) return tl::unexpected(f.CreateFailure(EMFILE));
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
  return f;
}

tl::expected<void, std::string> StagedFile::Write(std::string_view data) {
  if (const int err = staged::WriteAll(static_cast<int>(handle_), data); err != 0) {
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
    failure = "replace " + target_ + ": the temporary file was removed or replaced during the transfer";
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

void StagedFile::Discard() {
  Close();
  if (!temp_name_.empty()) (void)::unlinkat(TempFolder(), temp_name_.c_str(), 0);
  temp_.clear();
  temp_name_.clear();
  // The guard's slot names the folders' descriptors: freed before they close.
  staged::Unguard(std::exchange(guard_, -1));
  if (held_ >= 0) ::close(std::exchange(held_, -1));
  if (folder_ >= 0) ::close(std::exchange(folder_, -1));
  if (cache_ >= 0) ::close(std::exchange(cache_, -1));
}

}  // namespace platform
