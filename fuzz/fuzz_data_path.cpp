// Remote path resolution on arbitrary text: the result is always clean,
// absolute unless both the current directory and the target are relative
// (a hand-edited data_cwd), and cleaning is idempotent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/path.h"

namespace {

bool IsClean(std::string_view p) {
  if (p.empty()) return false;
  if (p.find('\\') != std::string_view::npos) return false;
  if (p.size() > 1 && p.back() == '/') return false;
  if (p.find("//") != std::string_view::npos) return false;
  // No "." element anywhere, no ".." after an absolute start.
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view el = p.substr(i, j - i);
    if (el == ".") return false;
    if (el == ".." && p.front() == '/') return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(bytes), size);
  // The current directory and the target are separated by the first newline.
  const size_t nl = in.find('\n');
  std::string_view current = nl == std::string_view::npos ? std::string_view() : in.substr(0, nl);
  std::string_view target = nl == std::string_view::npos ? in : in.substr(nl + 1);

  const std::string cleaned = data::CleanPath(target);
  if (!IsClean(cleaned) || data::CleanPath(cleaned) != cleaned) abort();

  const std::string resolved = data::CdLike(current, target);
  if (!IsClean(resolved) || data::CleanPath(resolved) != resolved) abort();
  const bool absolute_input = current.empty() || current.front() == '/' || (!target.empty() && target.front() == '/');
  if (absolute_input && resolved.front() != '/') abort();
  if (resolved.front() == '/' && data::CdLike("/elsewhere", resolved) != resolved) abort();

  if (resolved.find('/') != std::string::npos) {
    auto [parent, base] = data::SplitParentBasename(resolved);
    if (parent + "/" + base != resolved) abort();
  }
  return 0;
}
