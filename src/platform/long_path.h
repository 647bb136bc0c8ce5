#pragma once
// The form in which a Windows path of any length reaches the system's file
// calls. Win32 refuses a path of MAX_PATH (260) characters or more unless it
// is written "\\?\C:\..." ("\\?\UNC\server\share\..."), a form the system
// takes as it is: absolute, "\"-separated, with no "." or ".." left. Only
// the calls get that form; what vorn prints and compares keeps the path as
// the user wrote it.
//
//   WindowsLongPath("C:\\data\\" + deep, "C:\\work")  // "\\\\?\\C:\\data\\..." when 260 or longer
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length, in UTF-16 units, from which a path needs the long form; a
// folder to be made needs it from 248 (room for an 8.3 name in it).
inline constexpr size_t kWindowsMaxPath = 260;
inline constexpr size_t kWindowsMaxFolderPath = 248;

// `path` as a Win32 call takes it. Its absolute form (against `cwd`, the
// working folder, or for "X:name" the folder of drive X when `cwd` lies on
// another drive; "/" read as "\", doubled separators, "." and ".." taken
// out) of `limit` UTF-16 units or more comes back as "\\?\" + that form, or
// "\\?\UNC\server\share\..." for a "\\server\share" path. A shorter path, and
// one already in the "\\?\" or "\\.\" form, comes back unchanged.
std::string WindowsLongPath(std::string_view path, std::string_view cwd, size_t limit = kWindowsMaxPath);

// Whether `path` ("X:name") names a drive without a separator after it: its
// folder is that drive's working folder. The drive letter, or 0.
char WindowsDriveRelative(std::string_view path);

}  // namespace platform
