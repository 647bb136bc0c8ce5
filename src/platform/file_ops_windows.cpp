/*
 * Implements file operations on Win32 and the C runtime. Paths arrive as std::string and pass
 * through Win32Path to the wide-character calls; open files are C runtime descriptors, and
 * HandleOf gets the Windows handle where a Win32 call needs one. Failures come back as -1 with
 * errno set, or as an error number in a tl::expected, Windows codes being translated by
 * ErrnoOfWindowsError. SetOwnerOnly and SyncFolder do nothing here.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#undef ReplaceFile  // the Windows call of that name is not ours

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/file_ops.h"
#include "platform/file_time.h"
#include "platform/random.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// The handle still belongs to the descriptor, so it must not be closed on its own.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

constexpr int kReadWrite = _S_IREAD | _S_IWRITE;

}  // namespace

// The drawn name is written into `tmpl` itself: on success the caller finds the path of the open
// file there.
int MakeTempFile(std::string& tmpl) {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  if (tmpl.size() < 6 || tmpl.compare(tmpl.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char r[6];
    RandomBytes(r, sizeof r);
    // sizeof counts the closing zero, hence the minus one: 62 characters. A byte of 200 gives 200
    // % 62 = 14, the letter "o".
    for (size_t i = 0; i < 6; ++i) tmpl[tmpl.size() - 6 + i] = kChars[r[i] % (sizeof kChars - 1)];
    // _O_EXCL makes the call fail on a name already in use, so an existing file is never opened;
    // _O_BINARY keeps line ends as written.
    const int fd = _wopen(Win32Path(tmpl).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, kReadWrite);
    // Only a taken name is worth another draw; another error would likely repeat, so it goes to
    // the caller at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

int OpenForReading(const std::string& path) {
  return _wopen(Win32Path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int SetOwnerOnly(int) { return 0; }

int SyncFile(int fd) { return _commit(fd); }

void SyncFolder(const std::string&) {}

// MoveFileExW replaces the target at once. A reader of the old file (a
// virus scanner, an indexer) may hold it open without sharing its deletion
// for a moment: such a refusal is tried again for about a second.
int ReplaceFile(const std::string& from, const std::string& to) {
  const std::wstring src = Win32Path(from);
  const std::wstring dst = Win32Path(to);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD err = GetLastError();
    // Attempts run from 0 to 20: 21 tries with 20 pauses of 50 ms between them, one second in all.
    if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) ||
        attempt == 20) {
      errno = ErrnoOfWindowsError(err);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int RemoveFile(const std::string& path) { return _wunlink(Win32Path(path).c_str()); }

ssize_t ReadSome(int fd, void* buf, size_t n) {
  // _read returns an int, so a request is cut to 1 GiB to keep the count positive. Callers must
  // expect fewer bytes than they asked for.
  return _read(fd, buf, n > 0x40000000u ? 0x40000000u : static_cast<unsigned>(n));
}

ssize_t ReadAt(int fd, void* buf, size_t n, int64_t offset) {
  OVERLAPPED at{};
  // The offset goes in as two halves: 0x100000002 becomes Offset 2 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  DWORD got = 0;
  const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
  if (!ReadFile(HandleOf(fd), buf, want, &got, &at)) {
    const DWORD err = GetLastError();
    // With an explicit offset, a read at or past the end fails with this code; it is turned into
    // the usual 0 for end of file.
    if (err == ERROR_HANDLE_EOF) return 0;
    errno = ErrnoOfWindowsError(err);
    return -1;
  }
  return static_cast<ssize_t>(got);
}

tl::expected<std::string, int> RealPath(const std::string& path) {
  // Access 0 is enough to ask for the name and does not need the right to read. Without
  // FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
  const HANDLE h = CreateFileW(Win32Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return tl::unexpected(ErrnoOfWindowsError(GetLastError()));
  std::wstring out(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
  // On success n leaves out the closing zero; when the buffer is too small it is the size needed.
  // So n at or above the size means a second call with more room.
  if (n >= out.size()) {
    out.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED);
  }
  // Taken before CloseHandle, which may overwrite the last error.
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (n == 0 || n >= out.size()) return tl::unexpected(ErrnoOfWindowsError(err));
  out.resize(n);
  // "\\?\C:\..." is a plain "C:\..." to everything else.
  if (out.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // "\\?\UNC\server\share" becomes "\\server\share". This prefix is tested first because it also
    // begins with the shorter one below.
    out = L"\\\\" + out.substr(8);
  } else if (out.rfind(L"\\\\?\\", 0) == 0) {
    out = out.substr(4);
  }
  return Utf8(out);
}

tl::expected<EntryType, int> EntryTypeOf(const std::string& path) {
  const DWORD attrs = GetFileAttributesW(Win32Path(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) return EntryType::kMissing;
    return tl::unexpected(ErrnoOfWindowsError(err));
  }
  // Tested before the folder bit, since a junction or a link to a folder carries both.
  if ((attrs & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return EntryType::kOther;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryType::kDirectory : EntryType::kRegular;
}

tl::expected<FileStamp, int> StampOf(int fd) {
  BY_HANDLE_FILE_INFORMATION info{};
  const HANDLE h = HandleOf(fd);
  // A pipe or console has no such file information, so it gets the default stamp and not an error.
  if (GetFileType(h) != FILE_TYPE_DISK) return FileStamp{};
  if (!GetFileInformationByHandle(h, &info)) return tl::unexpected(ErrnoOfWindowsError(GetLastError()));
  FileStamp s;
  s.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  s.device = info.dwVolumeSerialNumber;
  // The index comes in two 32-bit halves; with the volume serial number it tells one file from
  // another.
  s.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  s.size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  const uint64_t ticks =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  s.mtime_ns = UnixNanosOfFileTime(ticks);
  return s;
}

}  // namespace platform
