/*
 * Reads a local file in pieces and checks its length against a fixed size at both ends of the
 * work. Open compares the size found on the descriptor with the one expected, and Read counts the
 * bytes delivered and reports any difference at the end. The object owns its descriptor, with -1
 * meaning none, and moving hands it over.
 */
#include "client/body_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/error_text.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"

namespace client {

std::string SourceChangedText(const std::string& path) { return "source file changed during upload: " + path; }

tl::expected<BodyFile, std::string> BodyFile::Open(const std::string& path, std::optional<int64_t> size) {
  auto fd = platform::OpenRegularFile(path);
  if (!fd) return tl::unexpected(fd.error().Text(path, platform::SysErrorText));
  BodyFile f;
  // From here f owns the descriptor, so the error returns below close it through the destructor.
  f.fd_ = *fd;
  f.path_ = path;
  // The size as the system keeps it, in 64 bits everywhere (the C
  // runtime's fstat on Windows counts in 32).
  auto stamp = platform::StampOf(f.fd_);
  if (!stamp) return tl::unexpected("read " + path + ": " + platform::SysErrorText(stamp.error()));
  f.size_ = stamp->size;
  if (size && *size != f.size_) return tl::unexpected(SourceChangedText(path));
  return f;
}

// The source is left with -1, so its destructor does not close the descriptor a second time.
BodyFile::BodyFile(BodyFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), path_(std::move(o.path_)), size_(o.size_), done_(o.done_) {}

BodyFile& BodyFile::operator=(BodyFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    size_ = o.size_;
    done_ = o.done_;
  }
  return *this;
}

BodyFile::~BodyFile() {
  if (fd_ >= 0) ::close(fd_);
}

// With 10 counted bytes and a cap of 4, the calls return 4, 4 and 2 bytes, and the next one probes
// for an eleventh. The probe writes into buf too, so buf needs room for one byte even then.
tl::expected<size_t, std::string> BodyFile::Read(char* buf, size_t cap) {
  // Past the counted bytes one more byte is asked for: the file must end.
  const size_t want = done_ < size_ ? static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(cap), size_ - done_))
                                    : size_t{1};
  ssize_t n;
  do {
    // A read interrupted by a signal before any data arrived is simply repeated.
    n = ::read(fd_, buf, want);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return tl::unexpected("read " + path_ + ": " + platform::SysErrorText(errno));
  if (done_ == size_) {
    if (n > 0) return tl::unexpected(SourceChangedText(path_));
    return size_t{0};
  }
  // End of file before the counted size means that the file shrank.
  if (n == 0) return tl::unexpected(SourceChangedText(path_));
  done_ += n;
  return static_cast<size_t>(n);
}

}  // namespace client
