/*
 * Works on remote paths purely as text, without asking whether they exist.
 */
#include "data/path.h"

#include "text/text_util.h"

namespace data {

std::string CleanPath(std::string_view p) {
  std::string s(p);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  std::string out = text::CleanSlashPath(s);
  return out == "." ? "/" : out;
}

std::string CdLike(std::string_view current, std::string_view target) {
  if (target.empty()) return current.empty() ? std::string(kRootPath) : CleanPath(current);
  if (target.front() == '/') return CleanPath(target);
  std::string base = current.empty() ? std::string(kRootPath) : std::string(current);
  // From "/Files/a", the target "../b" is joined to "/Files/a/../b" and cleaned to "/Files/b".
  return CleanPath(base + "/" + std::string(target));
}

std::pair<std::string, std::string> SplitParentBasename(std::string_view path) {
  size_t i = path.rfind('/');
  // Only the slash itself is dropped, so "/Files" gives an empty parent, not "/".
  if (i == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, i)), std::string(path.substr(i + 1))};
}

}  // namespace data
