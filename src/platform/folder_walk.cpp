// The folder look-ups of platform/paths.h, through std::filesystem.
#include <filesystem>
#include <system_error>

#include "platform/path_text.h"
#include "platform/paths.h"

namespace platform {

namespace fs = std::filesystem;

bool IsFolder(std::string_view path) {
  std::error_code ec;
  // With `ec` passed nothing is thrown for a failed look-up: a missing path is simply false.
  return fs::is_directory(Utf8Path(path), ec);
}

std::vector<std::string> FilesUnder(std::string_view dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::recursive_directory_iterator it(Utf8Path(dir), fs::directory_options::skip_permission_denied, ec), end;
  // An error while stepping ends the walk; the files found so far are still returned.
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    // symlink_status does not follow links, so a link to a folder is listed as an entry.
    if (fs::is_directory(it->symlink_status(type_ec)) || type_ec) continue;
    out.push_back(PathText(it->path()));
  }
  return out;
}

}  // namespace platform
