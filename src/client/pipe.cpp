/*
 * Passes body bytes from a writing thread to a reading one without a queue: Write publishes a view
 * of the caller's bytes in pending_ and sleeps until Read has copied the last of them. One mutex
 * guards the view and both close flags. There is room for one view, so the pipe serves one writer
 * at a time.
 */
#include "client/pipe.h"

#include <algorithm>
#include <cstring>

namespace client {

tl::expected<void, std::string> BodyPipe::Write(std::string_view bytes) {
  std::unique_lock lock(mu_);
  if (read_closed_ || write_closed_) return tl::unexpected(std::string("write on closed pipe"));
  if (bytes.empty()) return {};
  pending_ = bytes;
  cv_.notify_all();
  cv_.wait(lock, [this] { return pending_.empty() || read_closed_; });
  if (!pending_.empty()) {
    // The view points into memory the caller may free once Write returns, so it must not stay
    // behind.
    pending_ = {};
    return tl::unexpected(std::string("write on closed pipe"));
  }
  return {};
}

void BodyPipe::CloseWrite(std::string error) {
  std::lock_guard lock(mu_);
  if (write_closed_) return;
  write_closed_ = true;
  write_error_ = std::move(error);
  cv_.notify_all();
}

tl::expected<size_t, std::string> BodyPipe::Read(char* buf, size_t cap) {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [this] { return !pending_.empty() || write_closed_ || read_closed_; });
  if (read_closed_) return tl::unexpected(std::string("read on closed pipe"));
  if (!pending_.empty()) {
    const size_t n = std::min(cap, pending_.size());
    std::memcpy(buf, pending_.data(), n);
    pending_.remove_prefix(n);
    // With 10 bytes offered and a cap of 4, reads take 4, 4 and 2, and only the last wakes the
    // writer.
    if (pending_.empty()) cv_.notify_all();
    return n;
  }
  if (!write_error_.empty()) return tl::unexpected(write_error_);
  return size_t{0};
}

void BodyPipe::CloseRead() {
  std::lock_guard lock(mu_);
  read_closed_ = true;
  cv_.notify_all();
}

BodyReader BodyPipe::Reader() {
  return [this](char* buf, size_t cap) { return Read(buf, cap); };
}

}  // namespace client
