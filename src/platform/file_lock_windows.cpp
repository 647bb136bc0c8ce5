/*
 * Gives FileLock its Windows form with byte-range locks, taken on the handle behind the C
 * descriptor that the object owns.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <utility>

#include "platform/file_lock.h"
#include "platform/local_files.h"

namespace platform {
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

std::string ErrorText(DWORD code) {
  // The code LockFileEx gives when another holder has the range, put in the words POSIX systems
  // use for EAGAIN.
  if (code == ERROR_LOCK_VIOLATION) return "resource temporarily unavailable";
  return "Windows error " + std::to_string(static_cast<unsigned long>(code));
}

}  // namespace

tl::expected<FileLock, std::string> FileLock::Open(const std::string& path) {
  auto fd = OpenOwnFile(path, _O_RDWR | _O_CREAT, 0600);
  if (!fd) return tl::unexpected(fd.error());
  return FileLock(*fd);
}

void FileLock::Close() {
  if (fd_ < 0) return;
  if (locked_) (void)Unlock();
  _close(fd_);
  fd_ = -1;
}

// The whole file, as flock locks it: every byte there is or will be.
tl::expected<void, std::string> FileLock::TryLockExclusive() {
  // The zeroed structure starts the range at byte 0; the two MAXDWORD halves make its length 2^64
  // - 1.
  OVERLAPPED at{};
  if (!LockFileEx(HandleOf(fd_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    return tl::unexpected("flock exclusive error: " + ErrorText(GetLastError()));
  }
  locked_ = true;
  return {};
}

tl::expected<void, std::string> FileLock::Unlock() {
  // The range must equal the one locked, since Windows does not release part of a locked region.
  OVERLAPPED at{};
  if (!UnlockFileEx(HandleOf(fd_), 0, MAXDWORD, MAXDWORD, &at)) {
    return tl::unexpected("flock unlock error: " + ErrorText(GetLastError()));
  }
  locked_ = false;
  return {};
}

}  // namespace platform
