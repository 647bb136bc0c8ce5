#include "platform/path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace platform {

tl::expected<PathInfo, int> PathInfoOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return tl::unexpected(errno);
  return PathInfo{S_ISDIR(st.st_mode), static_cast<int64_t>(st.st_size)};
}

tl::expected<void, int> ForEachName(const std::string& dir, const std::function<void(const std::string&)>& each) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) return tl::unexpected(errno);
  for (;;) {
    errno = 0;
    const dirent* e = ::readdir(d.get());
    if (e == nullptr) break;
    const std::string name = e->d_name;
    if (name != "." && name != "..") each(name);
  }
  if (errno != 0) return tl::unexpected(errno);
  return {};
}

bool HeldUnderOtherName(const std::string&) { return false; }

}  // namespace platform
