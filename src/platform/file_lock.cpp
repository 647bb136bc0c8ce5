/*
 * Keeps a flock lock on a descriptor that the object owns; locked_ changes only after flock has
 * succeeded.
 */
#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/local_files.h"

namespace platform {

tl::expected<FileLock, std::string> FileLock::Open(const std::string& path) {
  auto fd = OpenOwnFile(path, O_RDWR | O_CREAT, 0600);
  if (!fd) return tl::unexpected(fd.error());
  return FileLock(*fd);
}

void FileLock::Close() {
  if (fd_ < 0) return;
  if (locked_) (void)Unlock();
  ::close(fd_);
  // Marks the object empty, so that closing it again, as the destructor does, has no effect.
  fd_ = -1;
}

tl::expected<void, std::string> FileLock::TryLockExclusive() {
  int rc;
  do {
    // LOCK_NB makes a lock held elsewhere fail at once; only an interrupted call is repeated.
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return tl::unexpected("flock exclusive error: " + std::string(std::strerror(errno)));
  locked_ = true;
  return {};
}

tl::expected<void, std::string> FileLock::Unlock() {
  if (::flock(fd_, LOCK_UN) != 0)
    return tl::unexpected("flock unlock error: " + std::string(std::strerror(errno)));
  locked_ = false;
  return {};
}

}  // namespace platform
