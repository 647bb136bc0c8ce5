#include "platform/path_text.h"
#include "platform/utf16_windows.h"

namespace platform {

// A Windows path is UTF-16: converted from and to UTF-8 by the system, which
// puts U+FFFD for what is not valid (libstdc++'s own conversion throws).
std::filesystem::path Utf8Path(std::string_view text) { return std::filesystem::path(Utf16(text)); }

std::string PathText(const std::filesystem::path& path) { return Utf8(path.native()); }

}  // namespace platform
