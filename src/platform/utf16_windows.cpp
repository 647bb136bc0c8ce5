/*
 * Turns text, paths and error codes between the program's UTF-8 and errno forms and those of the
 * Windows calls. Win32Path finds the folder a path is read against, has the path lengthened where
 * needed, and only then converts it to UTF-16.
 */
#include "platform/utf16_windows.h"

#include <windows.h>

#include <cerrno>

namespace platform {

std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminator is counted in n; empty input returned earlier because a length of 0 is an error to
  // this call.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), s.data(), n, nullptr, nullptr);
  return s;
}

namespace {

// The folder a relative `path` is read against: the working folder, or for
// "X:name" the working folder of drive X; empty when it cannot be read.
std::string WorkingFolderOf(std::string_view path) {
  std::wstring buf(MAX_PATH, L'\0');
  const wchar_t drive[] = {static_cast<wchar_t>(WindowsDriveRelative(path)), L':', L'\0'};
  for (;;) {
    const DWORD size = static_cast<DWORD>(buf.size());
    const DWORD n = drive[0] != 0 ? GetFullPathNameW(drive, size, buf.data(), nullptr)
                                  : GetCurrentDirectoryW(size, buf.data());
    if (n == 0) return {};
    // On success n leaves out the terminator, so it is below size; otherwise it is the size needed
    // with the terminator. A folder of 300 characters gives 301 against the first 260, and the
    // second round gets 300 < 301 and ends.
    if (n < size) return Utf8(std::wstring_view(buf.data(), n));
    buf.resize(n);
  }
}

}  // namespace

std::wstring Win32Path(std::string_view path, size_t limit) {
  return Utf16(WindowsLongPath(path, WorkingFolderOf(path), limit));
}

std::string WindowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the message and stores its address in `text`, hence
  // the cast of a pointer to a pointer and the LocalFree below.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n > 0 && text != nullptr ? Utf8(std::wstring_view(text, n)) : "Windows error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

int ErrnoOfWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return EEXIST;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    // Codes without a close match end up as a general input/output error, so a caller that tests
    // for ENOENT or EEXIST does not take them for those.
    default: return EIO;
  }
}

}  // namespace platform
