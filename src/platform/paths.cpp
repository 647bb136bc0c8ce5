#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/home.h"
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

bool IsFolder(std::string_view path) {
  std::error_code ec;
  return fs::is_directory(Utf8Path(path), ec);
}

std::vector<std::string> FilesUnder(std::string_view dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(Utf8Path(dir), fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (fs::is_directory(it->symlink_status(type_ec)) || type_ec) continue;
    std::string text = PathText(it->path());
    if constexpr (kPathSeparator != '/') std::replace(text.begin(), text.end(), kPathSeparator, '/');
    out.push_back(std::move(text));
  }
  return out;
}

}  // namespace platform
