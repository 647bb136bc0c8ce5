#pragma once
// What a Windows path's text says, read as Win32 reads it: the root
// ("C:\", "C:", "\", "\\server\share" with either separator, "\\?\..." and
// "\\.\...") comes first and stays as it is; only what follows it is
// cleaned. platform/paths.h gives these on Windows; they are text only, the
// same on every system, and never look at the disk.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The path with "." elements, ".." after a name and doubled separators taken
// out, "\"-separated: "a/./b/../c" is "a\c", "\\srv\share\..\x" is
// "\\srv\share\x". ".." never climbs past a top folder, drive or share; ".."
// from a working folder stays ("..\x", "C:..\x"). A path in the "\\?\" or
// "\\.\" form is left whole.
std::string WindowsCleanPath(std::string_view path);

// `rel` under `dir`, cleaned. A `rel` with a root of its own stands alone,
// but "\x" takes the drive or share of `dir` and "C:x" the folder of `dir`
// when that is on drive C. Under a `dir` in the "\\?\" form, `rel` is added
// as it is.
std::string WindowsJoinPath(std::string_view dir, std::string_view rel);

// The path less its last element, as written: "" for a bare name, "C:\" for
// "C:\a", "\\srv\share\" for "\\srv\share\a", "a\b" for "a\b\"; a root
// alone is its own parent.
std::string WindowsParentFolder(std::string_view path);

// The last element: "c.txt" for "a\b\c.txt", "x" for "C:x", "" for "a\" and
// for a root alone.
std::string WindowsFileNameOf(std::string_view path);

// The elements after the root, as written, empty ones left out:
// {"a", "..", "b."} for "\\srv\share\a\..\b.".
std::vector<std::string_view> WindowsElements(std::string_view path);

}  // namespace platform
