#include "platform/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/path_text.h"
#include "platform/paths_lexical.h"

namespace platform {

namespace fs = std::filesystem;

#ifdef _WIN32
// std::filesystem of MinGW sees no root in "\\server\share" (and lets ".."
// climb past the share) and makes "\\?\D:\" into "\?\D:\": the text is read
// as Win32 reads it instead, once what is not UTF-8 in it is made U+FFFD, as
// the system would make it.
namespace {
std::string SystemText(std::string_view text) { return PathText(Utf8Path(text)); }
}  // namespace

std::string CleanPath(std::string_view path) { return WindowsCleanPath(SystemText(path)); }

std::string JoinPath(std::string_view dir, std::string_view rel) {
  return WindowsJoinPath(SystemText(dir), SystemText(rel));
}

std::string ParentFolder(std::string_view path) { return WindowsParentFolder(SystemText(path)); }

std::string FileNameOf(std::string_view path) { return WindowsFileNameOf(SystemText(path)); }
#else
std::string CleanPath(std::string_view path) { return PathText(Utf8Path(path).lexically_normal()); }

std::string JoinPath(std::string_view dir, std::string_view rel) {
  return PathText((Utf8Path(dir) / Utf8Path(rel)).lexically_normal());
}

std::string ParentFolder(std::string_view path) { return PathText(Utf8Path(path).parent_path()); }

std::string FileNameOf(std::string_view path) { return PathText(Utf8Path(path).filename()); }
#endif

std::string AbsolutePath(std::string_view path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(Utf8Path(path), ec);
  return ec ? std::string(path) : CleanPath(PathText(abs));
}

std::string CurrentFolder() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : PathText(cwd);
}

}  // namespace platform
