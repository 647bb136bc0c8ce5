#include "transfer/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "client/body_file.h"

namespace transfer {
namespace {

int64_t MtimeNs(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

tl::expected<SourceFile, std::string> SourceFile::Open(const std::string& path) {
  SourceFile f;
  f.path_ = path;
  // Without waiting: a FIFO would block the open itself.
  f.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd_ < 0) return tl::unexpected("open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(f.fd_, &st) != 0) return tl::unexpected("stat " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return tl::unexpected(path + " is not a regular file");
  f.size_ = static_cast<int64_t>(st.st_size);
  f.mtime_ns_ = MtimeNs(st);
  f.dev_ = st.st_dev;
  f.ino_ = st.st_ino;
  return f;
}

SourceFile::SourceFile(SourceFile&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      path_(std::move(o.path_)),
      size_(o.size_),
      mtime_ns_(o.mtime_ns_),
      dev_(o.dev_),
      ino_(o.ino_) {}

SourceFile& SourceFile::operator=(SourceFile&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(o.fd_, -1);
    path_ = std::move(o.path_);
    size_ = o.size_;
    mtime_ns_ = o.mtime_ns_;
    dev_ = o.dev_;
    ino_ = o.ino_;
  }
  return *this;
}

SourceFile::~SourceFile() {
  if (fd_ >= 0) ::close(fd_);
}

tl::expected<SourceFile, std::string> SourceFile::Reopen() const {
  auto again = Open(path_);
  if (!again) return again;
  if (again->dev_ != dev_ || again->ino_ != ino_ || again->size_ != size_ || again->mtime_ns_ != mtime_ns_) {
    return tl::unexpected(client::SourceChangedText(path_));
  }
  return again;
}

bool SourceFile::Changed() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return true;
  return static_cast<int64_t>(st.st_size) != size_ || MtimeNs(st) != mtime_ns_;
}

}  // namespace transfer
