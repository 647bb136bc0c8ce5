#include "platform/path_text.h"

namespace platform {

// A POSIX path is bytes: the text's bytes, unchanged both ways.
std::filesystem::path Utf8Path(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string PathText(const std::filesystem::path& path) { return path.native(); }

}  // namespace platform
