// The folder look-ups of platform/paths.h through Win32 itself, which takes
// paths of any length: the C runtime's folder reading, under
// std::filesystem, stops at 260 characters.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/paths.h"
#include "platform/utf16_windows.h"

namespace platform {

bool IsFolder(std::string_view path) {
  const DWORD attrs = GetFileAttributesW(Win32Path(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

using FindHandle = std::unique_ptr<void, decltype(&FindClose)>;

// Appends what lies under `dir` to `out`, a folder's entries before the
// next entry of its parent; false when the walk has to end.
bool Walk(const std::string& dir, std::vector<std::string>& out) {
  WIN32_FIND_DATAW found{};
  const std::string pattern = dir + (dir.empty() || dir.back() == '\\' || dir.back() == '/' ? "*" : "\\*");
  FindHandle h(FindFirstFileExW(Win32Path(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0),
               &FindClose);
  if (h.get() == INVALID_HANDLE_VALUE) {
    h.release();
    const DWORD err = GetLastError();
    // An empty folder, or one that may not be read, is passed over.
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES || err == ERROR_ACCESS_DENIED;
  }
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    const std::string path = dir + (dir.back() == '\\' || dir.back() == '/' ? "" : "\\") + Utf8(name);
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link or junction to a folder is an entry of its own, never followed.
    if (!folder || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      out.push_back(path);
      continue;
    }
    if (!Walk(path, out)) return false;
  } while (FindNextFileW(h.get(), &found));
  return GetLastError() == ERROR_NO_MORE_FILES;
}

}  // namespace

std::vector<std::string> FilesUnder(std::string_view dir) {
  std::vector<std::string> out;
  if (!dir.empty() && IsFolder(dir)) (void)Walk(std::string(dir), out);
  for (std::string& path : out) std::replace(path.begin(), path.end(), '\\', '/');
  return out;
}

}  // namespace platform
