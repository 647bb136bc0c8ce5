#pragma once
// A local file being uploaded: opened once to learn its size and time, and
// again by each part worker, which reads it through its own descriptor.
#include <cstdint>
#include <string>

#include <tl/expected.hpp>

namespace transfer {

class SourceFile {
 public:
  // Opens a regular file (a link to one is followed) for reading. Errors:
  // "open P: <reason>", "P is not a regular file".
  static tl::expected<SourceFile, std::string> Open(const std::string& path);

  SourceFile(SourceFile&& o) noexcept;
  SourceFile& operator=(SourceFile&& o) noexcept;
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;
  ~SourceFile();

  // Another descriptor of the same file; fails when the path now names
  // another file.
  tl::expected<SourceFile, std::string> Reopen() const;
  // Whether the file's size or modification time differ from when it was opened.
  bool Changed() const;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int64_t size() const { return size_; }
  int64_t mtime_ns() const { return mtime_ns_; }

 private:
  SourceFile() = default;
  int fd_ = -1;
  std::string path_;
  int64_t size_ = 0;
  int64_t mtime_ns_ = 0;
  uint64_t dev_ = 0;
  uint64_t ino_ = 0;
};

}  // namespace transfer
