#pragma once
// The user's home folder and the separators of the system's paths.
#include <string>

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// "/" everywhere; on Windows "\" as well.
constexpr bool IsPathSeparator(char c) { return c == '/' || c == kPathSeparator; }

// The home folder: HOME, on Windows the profile folder USERPROFILE; empty
// when unset.
std::string HomeFolder();

}  // namespace platform
