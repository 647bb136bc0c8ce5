#pragma once
// What a write may keep or change of a file on a POSIX system: its owner,
// group, mode (set-id and sticky bits included) and number on its device.
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

namespace testsupport {

struct FileOwner {
  uid_t uid = 0;
  gid_t gid = 0;
  unsigned mode = 0;
  ino_t inode = 0;
  bool operator==(const FileOwner&) const = default;
};

// All zero when nothing is at the path (a link is followed).
inline FileOwner OwnerOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {};
  return {st.st_uid, st.st_gid, static_cast<unsigned>(st.st_mode & 07777), st.st_ino};
}

inline std::ostream& operator<<(std::ostream& os, const FileOwner& o) {
  return os << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec << " inode " << o.inode;
}

}  // namespace testsupport
