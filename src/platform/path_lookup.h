#pragma once
// What stands at a local path, looked up by its name: in the form the
// system's file calls take it (on Windows in UTF-16, and from 260 characters
// on in the long "\\?\" form, which the narrow C runtime calls never reach).
//
//   auto info = platform::PathInfoOf(source);  // ENOENT: nothing there
//   if (info && info->folder) ...
#include <cstdint>
#include <functional>
#include <string>

#include <tl/expected.hpp>

namespace platform {

// What a path names, a link followed to what it leads to.
struct PathInfo {
  bool folder = false;
  int64_t size = 0;  // the bytes of a file
};
// The errno value of the look-up when it fails (ENOENT: nothing there).
tl::expected<PathInfo, int> PathInfoOf(const std::string& path);

// Calls `each` with the name of every entry of the folder `dir`, "." and
// ".." left out, one at a time, in the order the system gives them. Errors:
// the errno value of opening or reading the folder (ENOENT: no folder).
tl::expected<void, int> ForEachName(const std::string& dir, const std::function<void(const std::string&)>& each);

// Whether something stands at `path` that the file system holds under a
// name other than the path's last element, letter case aside as the system
// sets it aside: on Windows a short 8.3 name ("REPO~MN3.PDF") opens the file
// of its long name ("report final version.pdf"), so that writing to the one
// replaces the other. False when nothing stands there, when the name cannot
// be read, and always on POSIX systems, where a name is a name.
bool HeldUnderOtherName(const std::string& path);

}  // namespace platform
