// The look-ups of platform/path_lookup.h through Win32 itself, in the form
// it takes paths of any length: the narrow C runtime calls (stat, opendir)
// stop at 260 characters and read a name in the legacy code page.
#include <windows.h>

#include <memory>

#include "platform/file_names.h"
#include "platform/path_lookup.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

using FindHandle = std::unique_ptr<void, decltype(&FindClose)>;

int64_t SizeOf(DWORD high, DWORD low) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); }

tl::expected<PathInfo, int> LastError() { return tl::unexpected(ErrnoOfWindowsError(GetLastError())); }

}  // namespace

tl::expected<PathInfo, int> PathInfoOf(const std::string& path) {
  const std::wstring wide = Win32Path(path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return LastError();
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return PathInfo{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    SizeOf(data.nFileSizeHigh, data.nFileSizeLow)};
  }
  // A link or junction: what it leads to, opened for its attributes only.
  const HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(h, &info) != 0;
  const DWORD err = GetLastError();
  CloseHandle(h);
  if (!read) return tl::unexpected(ErrnoOfWindowsError(err));
  return PathInfo{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, SizeOf(info.nFileSizeHigh, info.nFileSizeLow)};
}

tl::expected<void, int> ForEachName(const std::string& dir, const std::function<void(const std::string&)>& each) {
  WIN32_FIND_DATAW found{};
  const std::string pattern = dir + (dir.empty() || dir.back() == '\\' || dir.back() == '/' ? "*" : "\\*");
  FindHandle h(FindFirstFileExW(Win32Path(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0),
               &FindClose);
  if (h.get() == INVALID_HANDLE_VALUE) {
    h.release();
    const DWORD err = GetLastError();
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) return {};  // an empty folder
    return tl::unexpected(ErrnoOfWindowsError(err));
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") each(Utf8(name));
  } while (FindNextFileW(h.get(), &found));
  const DWORD err = GetLastError();
  if (err != ERROR_NO_MORE_FILES) return tl::unexpected(ErrnoOfWindowsError(err));
  return {};
}

bool HeldUnderOtherName(const std::string& path) {
  const std::string_view name = WindowsLastElement(path);
  // A name with a character Windows refuses is never written; "*", "?", "<",
  // ">" and '"' would be read as a pattern here.
  if (name.empty() || name == "." || name == ".." || HasWindowsRefusedChar(name)) return false;
  // A device ("nul.txt", "CON:") is no file held under a name: it is refused
  // where it is opened.
  if (IsWindowsDeviceElement(name)) return false;
  WIN32_FIND_DATAW found{};
  FindHandle h(FindFirstFileW(Win32Path(path).c_str(), &found), &FindClose);
  if (h.get() == INVALID_HANDLE_VALUE) {
    h.release();
    return false;
  }
  const std::wstring wanted = Utf16(name);
  // Windows' own comparison of file names: each UTF-16 unit in upper case
  // by the system's table, so that "É" and "é" are one name as well.
  return CompareStringOrdinal(wanted.c_str(), static_cast<int>(wanted.size()), found.cFileName, -1, TRUE) !=
         CSTR_EQUAL;
}

}  // namespace platform
