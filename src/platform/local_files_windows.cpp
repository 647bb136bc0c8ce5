#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_names.h"
#include "platform/local_files.h"
#include "platform/long_path.h"
#include "platform/paths_lexical.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// Windows has no file modes beyond read-only: every file vorn makes is
// readable and writable by its owner, and the folders it makes are private
// through the profile folder's own access list.
constexpr int kReadWrite = _S_IREAD | _S_IWRITE;

// Opens `path` in binary mode, never inherited by a child process.
int OpenBinary(const std::string& path, int flags) {
  return _wopen(Win32Path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT, kReadWrite);
}

bool IsDirectory(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Win32Path(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Why OpenOwn failed: a refusal text (a link, not a regular file), or the
// errno of the open.
struct OwnOpenFailure {
  std::string refusal;
  int sys_errno = 0;
};

// Whether Windows takes the last element of `path` for a device (CON, COM0,
// LPT¹, "nul.txt", "CON:", "\\.\NUL"), whatever stands in the folder: such a
// path is never opened.
bool NamesDevice(const std::string& path) {
  if (IsWindowsDeviceName(WindowsLastElement(path))) return true;
  const std::vector<std::string_view> elements = WindowsElements(path);
  return !elements.empty() && IsWindowsDeviceElement(elements.back());
}

// Opens what stands at `path` without truncating it and without following a
// link (a folder opens too), then refuses, through the handle, what is not a
// file on a disk: a device (NUL, COM1, CON, also as "aux.txt"), a pipe, a
// folder, a link or another reparse point. What is checked is what was
// opened, and a device is never written; a name Windows takes for a device
// is refused before it is opened at all. Only then is the file truncated,
// when `flags` ask for it.
tl::expected<int, OwnOpenFailure> OpenOwn(const std::string& path, int flags) {
  if (NamesDevice(path)) return tl::unexpected(OwnOpenFailure{NotRegularText(path)});
  const int mode = flags & (_O_RDONLY | _O_WRONLY | _O_RDWR);
  const DWORD access = mode == _O_WRONLY ? GENERIC_WRITE : mode == _O_RDWR ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD disposition = (flags & _O_CREAT) == 0 ? OPEN_EXISTING : (flags & _O_EXCL) != 0 ? CREATE_NEW : OPEN_ALWAYS;
  const HANDLE h = CreateFileW(Win32Path(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A folder that may not be opened for writing is still a folder.
    if (err == ERROR_ACCESS_DENIED && IsDirectory(path)) return tl::unexpected(OwnOpenFailure{NotRegularText(path)});
    return tl::unexpected(OwnOpenFailure{"", ErrnoOfWindowsError(err)});
  }
  const auto refuse = [&](std::string text) {
    CloseHandle(h);
    return tl::unexpected(OwnOpenFailure{std::move(text)});
  };
  if (GetFileType(h) != FILE_TYPE_DISK) return refuse(NotRegularText(path));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return refuse(NotRegularText(path));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return refuse(SymlinkText(path));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refuse(NotRegularText(path));
  if ((flags & _O_TRUNC) != 0 && !SetEndOfFile(h)) {
    const DWORD err = GetLastError();
    CloseHandle(h);
    return tl::unexpected(OwnOpenFailure{"", ErrnoOfWindowsError(err)});
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), mode | (flags & _O_APPEND) | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    const int err = errno;
    CloseHandle(h);
    return tl::unexpected(OwnOpenFailure{"", err});
  }
  return fd;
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
  auto fd = OpenOwn(path, flags);
  if (fd) return *fd;
  if (!fd.error().refusal.empty()) return tl::unexpected(std::move(fd.error().refusal));
  return tl::unexpected("open " + path + ": " + std::strerror(fd.error().sys_errno));
}

tl::expected<void, std::string> CheckOwnFileIfPresent(const std::string& path) {
  if (NamesDevice(path)) return tl::unexpected(NotRegularText(path));
  const DWORD attrs = GetFileAttributesW(Win32Path(path).c_str());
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
  // Both separators count; the drive or share at the start is never made,
  // nor what a "\\?\" or "\\.\" path names before its first folder.
  const size_t root = WindowsRootOf(dir).size;
  for (size_t pos = root + 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/' && dir[pos] != '\\') continue;
    const std::string part = dir.substr(0, pos);
    if (_wmkdir(Win32Path(part, kWindowsMaxFolderPath).c_str()) == 0) continue;
    const int err = errno;
    if (err == EEXIST || IsDirectory(part)) continue;
    return tl::unexpected("mkdir " + part + ": " + std::strerror(err));
  }
  if (GetFileAttributesW(Win32Path(dir).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return tl::unexpected("mkdir " + dir + ": " + std::strerror(ENOENT));
  }
  if (!IsDirectory(dir)) return tl::unexpected("mkdir " + dir + ": not a directory");
  return {};
}

tl::expected<void, std::string> MakePrivateDir(const std::string& dir) { return MakeDirectories(dir, 0700); }

tl::expected<int, WriteError> OpenOwnForWriting(const std::string& path, int flags, mode_t) {
  auto fd = OpenOwn(path, flags);
  if (!fd) return tl::unexpected(WriteError{"open", fd.error().sys_errno, std::move(fd.error().refusal)});
  return *fd;
}

}  // namespace platform
