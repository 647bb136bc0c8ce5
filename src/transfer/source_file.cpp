/*
 * Each object owns one descriptor and the size, time, device and inode read from it at the open.
 * Reopen compares a fresh open with that snapshot, and Changed compares the descriptor as it is
 * now. Reopen takes the path from the object, so it needs one that has not been moved from.
 */
#include "transfer/source_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "client/body_file.h"
#include "codes/try.h"
#include "platform/file_ops.h"

namespace transfer {

tl::expected<SourceFile, std::string> SourceFile::Open(const std::string& path) {
  SourceFile f;
  f.path_ = path;
  // Without waiting: a FIFO would block the open itself.
  f.fd_ = platform::OpenForReading(path);
  if (f.fd_ < 0) return tl::unexpected("open " + path + ": " + std::strerror(errno));
  // Asks the descriptor, not the path, so the snapshot describes the file that was really opened.
  // On the early returns f closes it.
  auto st = platform::StampOf(f.fd_);
  if (!st) return tl::unexpected("stat " + path + ": " + std::strerror(st.error()));
  if (!st->regular) return tl::unexpected(path + " is not a regular file");
  f.size_ = st->size;
  f.mtime_ns_ = st->mtime_ns;
  f.dev_ = st->device;
  f.ino_ = st->inode;
  return f;
}

// The source keeps -1, so its destructor closes nothing.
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
  VORN_TRY_ASSIGN(auto again, Open(path_));
  // Device and inode catch a file replaced under the same path, size and time one edited in place.
  if (again.dev_ != dev_ || again.ino_ != ino_ || again.size_ != size_ || again.mtime_ns_ != mtime_ns_) {
    return tl::unexpected(client::SourceChangedText(path_));
  }
  return again;
}

bool SourceFile::Changed() const {
  auto st = platform::StampOf(fd_);
  // A file that cannot be examined counts as changed.
  if (!st) return true;
  return st->size != size_ || st->mtime_ns != mtime_ns_;
}

}  // namespace transfer
