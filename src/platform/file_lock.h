#pragma once
// Advisory whole-file lock between processes (flock on POSIX systems).

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace platform {

class FileLock {
 public:
  // Opens (creating with mode 0600 when missing) the file that carries the
  // lock, never through a symbolic link and only when it is a regular file.
  // Errors are the texts of OpenOwnFile ("open <path>: <cause>", ...).
  static tl::expected<FileLock, std::string> Open(const std::string& path);

  FileLock(FileLock&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), locked_(std::exchange(other.locked_, false)) {}
  FileLock& operator=(FileLock&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
      locked_ = std::exchange(other.locked_, false);
    }
    return *this;
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Close(); }  // releases the lock and closes the file

  // Takes the exclusive lock without waiting; refused at once with
  // "flock exclusive error: <cause>" when another holder has it.
  tl::expected<void, std::string> TryLockExclusive();
  // "flock unlock error: <cause>" on failure.
  tl::expected<void, std::string> Unlock();
  bool locked() const { return locked_; }

 private:
  explicit FileLock(int fd) : fd_(fd) {}
  void Close();

  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace platform
