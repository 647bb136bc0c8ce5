/*
 * Opens or creates a file, locks it exclusively through LockFileEx and reports failures as failed
 * test expectations; closing the handle gives the lock up.
 */
#include <windows.h>

#include <filesystem>

#include "support/held_lock.h"

namespace testsupport {

HeldLock::HeldLock(const std::string& path) {
  HANDLE h = CreateFileW(std::filesystem::u8path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // handle_ stays null here, so Release and the destructor have nothing to close.
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = h;
  OVERLAPPED at{};
  EXPECT_TRUE(LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at));
}

void HeldLock::Release() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace testsupport
