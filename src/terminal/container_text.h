#pragma once
// Text rules of the container's shell and files: the Linux user name behind a
// login, the line endings of shell scripts sent in, and exact-text matching
// for edits.
#include <cstddef>
#include <string>
#include <string_view>

namespace terminal {

// The container user of a platform login name: the name trimmed; with an "@"
// after its first character, the part before the first "@", trimmed again. A
// name that begins with "@", or holds none, comes back whole (trimmed).
std::string ContainerLinuxUsername(std::string_view username);

// For a container path whose extension (of its last "/" segment, from the
// last ".", any case) is .sh, .bash or .zsh: every "\r\n" becomes "\n" (a
// lone "\r" stays). Any other content is returned unchanged.
std::string NormalizeShellScriptLineEndings(std::string content, std::string_view container_path);

// Occurrences of `needle` (not empty) in `hay`: bytes, non-overlapping, from
// the start.
size_t CountMatches(std::string_view hay, std::string_view needle);
// `hay` with the first occurrence of `needle` (every one with `all`) replaced,
// left to right, non-overlapping.
std::string ReplaceMatches(std::string_view hay, std::string_view needle, std::string_view with, bool all);

}  // namespace terminal
