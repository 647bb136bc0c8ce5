#pragma once
// The one way between text and std::filesystem::path: text is UTF-8 on every
// system. On Windows the narrow form of a path (a path made from a
// std::string, or its string()) is in the C runtime's code page, whatever
// code page the program runs under, so a Chinese name would come out
// garbled. Only platform/ holds paths; the rest of vorn passes UTF-8 text
// and uses platform/paths.h (scripts/check-paths refuses anything else).
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// The path that the UTF-8 text names.
std::filesystem::path Utf8Path(std::string_view text);

// The path as UTF-8 text, in the system's own separators.
std::string PathText(const std::filesystem::path& path);

}  // namespace platform
