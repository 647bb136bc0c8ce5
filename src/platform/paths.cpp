#include "platform/paths.h"

#include <filesystem>
#include <system_error>

#include "platform/path_text.h"

namespace platform {

namespace fs = std::filesystem;

std::string CleanPath(std::string_view path) { return PathText(Utf8Path(path).lexically_normal()); }

std::string JoinPath(std::string_view dir, std::string_view rel) {
  return PathText((Utf8Path(dir) / Utf8Path(rel)).lexically_normal());
}

std::string ParentFolder(std::string_view path) { return PathText(Utf8Path(path).parent_path()); }

std::string FileNameOf(std::string_view path) { return PathText(Utf8Path(path).filename()); }

std::string AbsolutePath(std::string_view path) {
  std::error_code ec;
  const fs::path abs = fs::absolute(Utf8Path(path), ec);
  return ec ? std::string(path) : PathText(abs.lexically_normal());
}

std::string CurrentFolder() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : PathText(cwd);
}

}  // namespace platform
