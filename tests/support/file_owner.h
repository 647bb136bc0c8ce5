#pragma once
// What a write may keep or change of a file on a POSIX system: its owner,
// group, mode (set-id and sticky bits included) and number on its device.
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>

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

// The access list of mode 0640 plus `user:1000:rw-` and its mask rw-, as
// the kernel keeps it in the attribute system.posix_acl_access (little-endian
// version 2, then tag, permissions and id of each entry).
inline std::string AccessListOf0640WithUser1000() {
  return std::string(
      "\x02\0\0\0"
      "\x01\0\x06\0\xff\xff\xff\xff"   // the owner: rw-
      "\x02\0\x06\0\xe8\x03\0\0"       // user 1000: rw-
      "\x04\0\x04\0\xff\xff\xff\xff"   // the group: r--
      "\x10\0\x06\0\xff\xff\xff\xff"   // the mask: rw-
      "\x20\0\0\0\xff\xff\xff\xff",    // others: ---
      44);
}

// A folder's default access list that a file made in it takes: mode 0640
// plus `user:1000:r--` and its mask r--, as the kernel keeps it in the
// attribute system.posix_acl_default.
inline std::string DefaultListWithUser1000Reading() {
  return std::string(
      "\x02\0\0\0"
      "\x01\0\x06\0\xff\xff\xff\xff"   // the owner: rw-
      "\x02\0\x04\0\xe8\x03\0\0"       // user 1000: r--
      "\x04\0\x04\0\xff\xff\xff\xff"   // the group: r--
      "\x10\0\x04\0\xff\xff\xff\xff"   // the mask: r--
      "\x20\0\0\0\xff\xff\xff\xff",    // others: ---
      44);
}

inline std::ostream& operator<<(std::ostream& os, const FileOwner& o) {
  return os << o.uid << ":" << o.gid << " " << std::oct << o.mode << std::dec << " inode " << o.inode;
}

}  // namespace testsupport
