#pragma once
// Holds a file's lock the way another vorn process would (flock on POSIX
// systems, LockFileEx over the whole file on Windows).
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

#ifdef _WIN32
class HeldLock {
 public:
  explicit HeldLock(const std::string& path);  // held_lock_windows.cpp
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Lets the lock go before the end of the scope.
  void Release();

 private:
  void* handle_ = nullptr;
};
#else
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    fd_ = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Lets the lock go before the end of the scope.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};
#endif

}  // namespace testsupport
