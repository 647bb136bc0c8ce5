#pragma once
// The remote path model of a project's data tree: "/"-separated paths under
// the root /Files, resolved against the current remote directory.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace data {

inline constexpr const char* kRootPath = "/Files";
inline constexpr int64_t kDataTypeFile = 0;
inline constexpr int64_t kDataTypeDirectory = 1;

// The current remote directory: `data_cwd`, or /Files when it is empty.
inline std::string CurrentDataDir(std::string_view data_cwd) {
  return data_cwd.empty() ? std::string(kRootPath) : std::string(data_cwd);
}

// `target` seen from `current` (an empty current directory is /Files), always
// cleaned. Only a leading "/" makes a target absolute; backslashes count as
// separators. Never fails.
std::string CdLike(std::string_view current, std::string_view target);

// The normalised form of a path: "\" becomes "/", empty and "." elements go,
// ".." pops (kept at the front of a relative path, dropped at the root);
// an empty result is "/". CdLike's helper, public for its tests.
std::string CleanPath(std::string_view p);

// Splits at the last "/": (everything before, everything after); no "/" gives
// ("", text). No cleaning.
std::pair<std::string, std::string> SplitParentBasename(std::string_view path);

}  // namespace data
