#pragma once
// A local file read into a request body, held to the size it had when it was
// counted: a file that grows or shrinks while it is sent fails the body, so
// that a request never carries other bytes than were counted.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <tl/expected.hpp>

namespace client {

// "source file changed during upload: P"
std::string SourceChangedText(const std::string& path);

class BodyFile {
 public:
  // Opens the regular file at `path` (a link to one is followed) without
  // waiting on a FIFO. `size` is the size counted before (by a stat); without
  // it the size found on opening counts. Errors: "open P: <reason>",
  // "read P: is a directory", "P is not a regular file", and
  // SourceChangedText(P) when the file no longer has the counted size.
  static tl::expected<BodyFile, std::string> Open(const std::string& path, std::optional<int64_t> size = std::nullopt);

  BodyFile(BodyFile&& o) noexcept;
  BodyFile& operator=(BodyFile&& o) noexcept;
  BodyFile(const BodyFile&) = delete;
  BodyFile& operator=(const BodyFile&) = delete;
  ~BodyFile();

  // Up to `cap` (at least 1) bytes of the file; 0 once the counted bytes
  // were all read and the file ends there. Errors: "read P: <reason>", and
  // SourceChangedText(P) when the file ends early or goes on past its size.
  tl::expected<size_t, std::string> Read(char* buf, size_t cap);

  int64_t size() const { return size_; }

 private:
  BodyFile() = default;
  int fd_ = -1;
  std::string path_;
  int64_t size_ = 0;
  int64_t done_ = 0;
};

}  // namespace client
