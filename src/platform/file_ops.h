#pragma once
// File operations whose form differs between systems, on descriptors and
// paths as the C runtime has them. Those that return an int return 0, or -1
// with errno set, as the POSIX calls do.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace platform {

// Makes a new file from `tmpl`, whose last six characters "XXXXXX" are
// replaced, opened for reading and writing (binary, not inherited): the
// descriptor.
int MakeTempFile(std::string& tmpl);
// Opens a file for reading without waiting (a FIFO never blocks the open),
// then reads block again: the descriptor.
int OpenForReading(const std::string& path);
// Owner-only access (mode 0600) to an open file where the system has file
// modes; elsewhere nothing to do.
int SetOwnerOnly(int fd);
// Writes the file's data through to the disk.
int SyncFile(int fd);
// Makes a rename in `dir` durable, where the system needs that; failures are
// ignored (the files are complete either way).
void SyncFolder(const std::string& dir);
// Renames `from` over `to`, replacing it at once.
int ReplaceFile(const std::string& from, const std::string& to);
// Removes the file (not a folder).
int RemoveFile(const std::string& path);
// Reads up to `n` bytes from the file position: the count, 0 at the end,
// or -1 with errno (an interrupted read is tried again).
ssize_t ReadSome(int fd, void* buf, size_t n);
// Reads up to `n` bytes at `offset` without moving the file position, so
// that several threads may read one descriptor: the count, or -1 with errno.
ssize_t ReadAt(int fd, void* buf, size_t n, int64_t offset);

// The absolute form of an existing path, links resolved.
tl::expected<std::string, int> RealPath(const std::string& path);

// What is at a path, looked at without following a symbolic link.
enum class EntryType { kMissing, kRegular, kDirectory, kOther };  // kOther: a link, a FIFO, ...
tl::expected<EntryType, int> EntryTypeOf(const std::string& path);

// What tells one version of an open file from another.
struct FileStamp {
  bool regular = false;
  uint64_t device = 0;
  uint64_t inode = 0;  // the file's number on its device
  int64_t size = 0;
  int64_t mtime_ns = 0;
};
tl::expected<FileStamp, int> StampOf(int fd);

}  // namespace platform
