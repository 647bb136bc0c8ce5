#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/local_files.h"
#include "platform/path_text.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// Windows has no file modes beyond read-only: every file vorn makes is
// readable and writable by its owner, and the folders it makes are private
// through the profile folder's own access list.
constexpr int kReadWrite = _S_IREAD | _S_IWRITE;

// Opens `path` in binary mode, never inherited by a child process.
int OpenBinary(const std::string& path, int flags) {
  return _wopen(Utf16(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, kReadWrite);
}

// A symbolic link or another reparse point (a junction) at `path`.
bool IsReparsePoint(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Utf16(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsDirectory(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Utf16(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

tl::expected<int, InputError> OpenRegularFile(const std::string& path) {
  if (IsDirectory(path)) return tl::unexpected(InputError{InputError::Kind::Read, EISDIR});
  const int fd = OpenBinary(path, _O_RDONLY);
  if (fd < 0) return tl::unexpected(InputError{InputError::Kind::Open, errno});
  struct _stat64 st {};
  InputError failure;
  if (_fstat64(fd, &st) != 0) {
    failure = InputError{InputError::Kind::Read, errno};
  } else if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
    failure = InputError{InputError::Kind::Read, EISDIR};
  } else if ((st.st_mode & _S_IFMT) != _S_IFREG) {
    failure = InputError{InputError::Kind::NotRegular, 0};
  } else {
    return fd;
  }
  _close(fd);
  return tl::unexpected(failure);
}

tl::expected<std::string, InputError> ReadRegularFile(const std::string& path, size_t max_bytes) {
  auto fd = OpenRegularFile(path);
  if (!fd) return tl::unexpected(fd.error());
  struct _stat64 st {};
  tl::expected<std::string, InputError> out;
  if (_fstat64(*fd, &st) != 0) {
    out = tl::unexpected(InputError{InputError::Kind::Read, errno});
  } else if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
    out = tl::unexpected(InputError{InputError::Kind::TooLarge, 0, max_bytes});
  } else {
    out = ReadStream(*fd, max_bytes);
  }
  _close(*fd);
  return out;
}

tl::expected<int, std::string> OpenOwnFile(const std::string& path, int flags, mode_t) {
  if (IsReparsePoint(path)) return tl::unexpected(SymlinkText(path));
  if (IsDirectory(path)) return tl::unexpected(NotRegularText(path));
  const int fd = OpenBinary(path, flags);
  if (fd < 0) return tl::unexpected("open " + path + ": " + std::strerror(errno));
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    _close(fd);
    return tl::unexpected(NotRegularText(path));
  }
  return fd;
}

tl::expected<void, std::string> CheckOwnFileIfPresent(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Utf16(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return {};
    return tl::unexpected("stat " + path + ": " + WindowsErrorText(err));
  }
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return tl::unexpected(SymlinkText(path));
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return tl::unexpected(NotRegularText(path));
  return {};
}

tl::expected<void, std::string> MakeDirectories(const std::string& dir, mode_t) {
  // Both separators count; the drive or share at the start is never made.
  const size_t root = PathText(Utf8Path(dir).root_path()).size();
  for (size_t pos = root + 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/' && dir[pos] != '\\') continue;
    const std::string part = dir.substr(0, pos);
    if (_wmkdir(Utf16(part).c_str()) == 0) continue;
    const int err = errno;
    if (err == EEXIST || IsDirectory(part)) continue;
    return tl::unexpected("mkdir " + part + ": " + std::strerror(err));
  }
  if (GetFileAttributesW(Utf16(dir).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return tl::unexpected("mkdir " + dir + ": " + std::strerror(ENOENT));
  }
  if (!IsDirectory(dir)) return tl::unexpected("mkdir " + dir + ": not a directory");
  return {};
}

tl::expected<void, std::string> MakePrivateDir(const std::string& dir) { return MakeDirectories(dir, 0700); }

tl::expected<void, WriteError> WriteWholeFile(const std::string& path, std::string_view data, mode_t) {
  if (IsReparsePoint(path)) return tl::unexpected(WriteError{"open", 0, SymlinkText(path)});
  if (IsDirectory(path)) return tl::unexpected(WriteError{"open", 0, NotRegularText(path)});
  const int fd = OpenBinary(path, _O_WRONLY | _O_CREAT | _O_TRUNC);
  if (fd < 0) return tl::unexpected(WriteError{"open", errno, ""});
  size_t done = 0;
  while (done < data.size()) {
    const size_t chunk = std::min<size_t>(data.size() - done, 1u << 30);
    const int n = _write(fd, data.data() + done, static_cast<unsigned>(chunk));
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      _close(fd);
      return tl::unexpected(WriteError{"write", err, ""});
    }
    done += static_cast<size_t>(n);
  }
  if (_close(fd) != 0) return tl::unexpected(WriteError{"close", errno, ""});
  return {};
}

}  // namespace platform
