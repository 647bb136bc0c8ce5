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

// The root of a Windows path as typed: what its first element is read from.
struct WindowsRoot {
  enum class Kind {
    kNone,           // "a\b": the working folder
    kDriveRelative,  // "C:a": drive C's working folder
    kFolder,         // "\a": the top of the working folder's drive
    kDrive,          // "C:\a"
    kShare,          // "\\server\share\a", either separator
    kDevice,         // "\\?\D:\a", "\\?\UNC\server\share\a", "\\.\COM1": taken as written
  };
  Kind kind = Kind::kNone;
  size_t name = 0;  // the root's own text: "C:", "\\server\share", "\\?\D:"; 0 for "\a"
  size_t size = 0;  // and the separators after it: where the first element starts

  // Whether the root is a top folder, which ".." never climbs past (".."
  // from a working folder stays).
  bool Anchored() const { return kind == Kind::kFolder || kind == Kind::kDrive || kind == Kind::kShare; }
};
WindowsRoot WindowsRootOf(std::string_view path);

// Whether `path` ("X:name") names a drive without a separator after it: its
// folder is that drive's working folder. The drive letter, or 0.
char WindowsDriveRelative(std::string_view path);

}  // namespace platform
