#include "data/path.h"

#include <vector>

namespace data {

std::string CleanPath(std::string_view p) {
  std::string s(p);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  const bool absolute = !s.empty() && s.front() == '/';
  std::vector<std::string_view> stack;
  std::string_view rest = s;
  while (true) {
    size_t slash = rest.find('/');
    std::string_view elem = rest.substr(0, slash);
    if (elem.empty() || elem == ".") {
      // skipped
    } else if (elem == "..") {
      if (!stack.empty() && stack.back() != "..") {
        stack.pop_back();
      } else if (!absolute) {
        stack.push_back(elem);
      }
    } else {
      stack.push_back(elem);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0 || absolute) out += '/';
    out += stack[i];
  }
  if (out.empty()) return "/";
  return out;
}

std::string CdLike(std::string_view current, std::string_view target) {
  if (target.empty()) return current.empty() ? std::string(kRootPath) : CleanPath(current);
  if (target.front() == '/') return CleanPath(target);
  std::string base = current.empty() ? std::string(kRootPath) : std::string(current);
  return CleanPath(base + "/" + std::string(target));
}

std::pair<std::string, std::string> SplitParentBasename(std::string_view path) {
  size_t i = path.rfind('/');
  if (i == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, i)), std::string(path.substr(i + 1))};
}

}  // namespace data
