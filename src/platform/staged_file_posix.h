#pragma once
// POSIX systems: what the steps of a staged file (staged_file.h) share.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/error_text.h"

namespace platform::staged {

// "<op> temporary copy of T: <cause>".
inline std::string CopyFailure(const char* op, const std::string& target, int sys_errno) {
  return std::string(op) + " temporary copy of " + target + ": " + SysErrorText(sys_errno);
}

// Writes `data` whole: 0, or the errno of the write that failed.
inline int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

inline bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The attribute a POSIX access list is kept in.
inline constexpr const char* kAccessList = "system.posix_acl_access";

}  // namespace platform::staged
