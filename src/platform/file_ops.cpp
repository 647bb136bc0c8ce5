/*
 * Carries out the file operations with POSIX calls. OpenForReading, ReadSome and ReadAt repeat a
 * call that a signal interrupted; the others make theirs once. The functions that return
 * tl::expected hand back errno as the error value, so callers need not read it themselves.
 */
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

// mkostemp writes the chosen name into the string's own buffer, so `tmpl` then holds the new
// file's path.
int MakeTempFile(std::string& tmpl) { return ::mkostemp(tmpl.data(), O_CLOEXEC); }

int OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  const int fl = ::fcntl(fd, F_GETFL);
  // O_NONBLOCK was wanted only for the open; left set, a read from an empty FIFO would fail with
  // EAGAIN instead of waiting.
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

int SetOwnerOnly(int fd) { return ::fchmod(fd, 0600); }

int SyncFile(int fd) { return ::fsync(fd); }

void SyncFolder(const std::string& dir) {
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  (void)::fsync(dfd);
  ::close(dfd);
}

int ReplaceFile(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()); }

int RemoveFile(const std::string& path) { return ::unlink(path.c_str()); }

ssize_t ReadSome(int fd, void* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd, buf, n);
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t ReadAt(int fd, void* buf, size_t n, int64_t offset) {
  ssize_t r;
  do {
    r = ::pread(fd, buf, n, static_cast<off_t>(offset));
  } while (r < 0 && errno == EINTR);
  return r;
}

tl::expected<std::string, int> RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return tl::unexpected(errno);
  std::string out(real);
  // realpath allocated the result with malloc because it was given no buffer.
  std::free(real);
  return out;
}

tl::expected<EntryType, int> EntryTypeOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    // Only ENOENT means missing; a file standing where a parent folder should be gives ENOTDIR,
    // returned as an error.
    if (errno == ENOENT) return EntryType::kMissing;
    return tl::unexpected(errno);
  }
  if (S_ISREG(st.st_mode)) return EntryType::kRegular;
  return S_ISDIR(st.st_mode) ? EntryType::kDirectory : EntryType::kOther;
}

tl::expected<FileStamp, int> StampOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return tl::unexpected(errno);
  FileStamp s;
  s.regular = S_ISREG(st.st_mode);
  s.device = static_cast<uint64_t>(st.st_dev);
  s.inode = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  // Widened before multiplying: 2 s and 5 ns give 2000000005, beyond what a signed 32-bit product
  // could hold for later times.
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

}  // namespace platform
