#include "platform/local_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

tl::expected<int, InputError> OpenRegularFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return tl::unexpected(InputError{InputError::Kind::Open, errno});
  struct stat st {};
  InputError failure;
  if (::fstat(fd, &st) != 0) {
    failure = InputError{InputError::Kind::Read, errno};
  } else if (S_ISDIR(st.st_mode)) {
    failure = InputError{InputError::Kind::Read, EISDIR};
  } else if (!S_ISREG(st.st_mode)) {
    failure = InputError{InputError::Kind::NotRegular, 0};
  } else {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  return tl::unexpected(failure);
}

tl::expected<std::string, InputError> ReadRegularFile(const std::string& path, size_t max_bytes) {
  auto fd = OpenRegularFile(path);
  if (!fd) return tl::unexpected(fd.error());
  struct stat st {};
  tl::expected<std::string, InputError> out;
  if (::fstat(*fd, &st) != 0) {
    out = tl::unexpected(InputError{InputError::Kind::Read, errno});
  } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    out = tl::unexpected(InputError{InputError::Kind::TooLarge, 0, max_bytes});
  } else {
    out = ReadStream(*fd, max_bytes);
  }
  ::close(*fd);
  return out;
}

namespace {

// Why OpenOwn failed: a refusal text (a link, not a regular file), or the
// errno of the open.
struct OwnOpenFailure {
  std::string refusal;
  int sys_errno = 0;
};

// OpenOwnFile of the file `name` in the folder open as `dir` (AT_FDCWD:
// the working folder); the refusals name `path`.
tl::expected<int, OwnOpenFailure> OpenOwn(int dir, const char* name, const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(dir, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    const bool seen = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (err == ELOOP && seen && S_ISLNK(st.st_mode)) return tl::unexpected(OwnOpenFailure{SymlinkText(path)});
    // Opening a FIFO without a reader (or a socket) for writing fails at once
    // with ENXIO: still a refusal of what is there, not a missing device.
    if (err == ENXIO && seen && !S_ISREG(st.st_mode)) return tl::unexpected(OwnOpenFailure{NotRegularText(path)});
    return tl::unexpected(OwnOpenFailure{"", err});
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return tl::unexpected(OwnOpenFailure{NotRegularText(path)});
  }
  // Back to ordinary blocking reads and writes on the file itself.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

tl::expected<int, WriteError> AsWriteError(tl::expected<int, OwnOpenFailure> fd) {
  if (!fd) return tl::unexpected(WriteError{"open", fd.error().sys_errno, std::move(fd.error().refusal)});
  return *fd;
}

}  // namespace

tl::expected<int, std::string> OpenOwnFile(const std::string& path, int flags, mode_t mode) {
  auto fd = OpenOwn(AT_FDCWD, path.c_str(), path, flags, mode);
  if (fd) return *fd;
  if (!fd.error().refusal.empty()) return tl::unexpected(std::move(fd.error().refusal));
  return tl::unexpected("open " + path + ": " + std::strerror(fd.error().sys_errno));
}

tl::expected<void, std::string> CheckOwnFileIfPresent(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return tl::unexpected("stat " + path + ": " + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode)) return tl::unexpected(SymlinkText(path));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(NotRegularText(path));
  return {};
}

tl::expected<void, std::string> MakeDirectories(const std::string& dir, mode_t mode) {
  struct stat st {};
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), mode) == 0) continue;
    const int err = errno;
    // Something of that name exists: a folder is used, anything else makes the
    // next mkdir fail (the last element is looked at after the loop).
    if (err == EEXIST) continue;
    if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return tl::unexpected("mkdir " + part + ": " + std::strerror(err));
  }
  if (::stat(dir.c_str(), &st) != 0) return tl::unexpected("mkdir " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) return tl::unexpected("mkdir " + dir + ": not a directory");
  return {};
}

tl::expected<void, std::string> MakePrivateDir(const std::string& dir) {
  if (auto made = MakeDirectories(dir, 0700); !made) return made;
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return tl::unexpected("stat " + dir + ": " + std::strerror(errno));
  // A link to a folder is used as it is; its folder keeps its owner's mode.
  if (S_ISLNK(st.st_mode) || (st.st_mode & 07777) == 0700) return {};
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return tl::unexpected("open " + dir + ": " + std::strerror(errno));
  const bool changed = ::fchmod(fd, 0700) == 0;
  const int err = errno;
  ::close(fd);
  if (!changed) return tl::unexpected("chmod " + dir + ": " + std::strerror(err));
  return {};
}

tl::expected<int, WriteError> OpenOwnForWriting(const std::string& path, int flags, mode_t mode) {
  return AsWriteError(OpenOwn(AT_FDCWD, path.c_str(), path, flags, mode));
}

tl::expected<int, WriteError> OpenOwnForWritingAt(int dir, const std::string& name, const std::string& path, int flags,
                                                  mode_t mode) {
  return AsWriteError(OpenOwn(dir, name.c_str(), path, flags, mode));
}

}  // namespace platform
