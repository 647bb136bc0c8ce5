#pragma once
// Start-up information that gives a child process exactly its three standard
// handles and none of the caller's other inheritable handles (Windows builds
// only). Pass info() to CreateProcessW with EXTENDED_STARTUPINFO_PRESENT and
// inheritance on; it must live until CreateProcessW returns.
#include <windows.h>

#include <vector>

namespace platform {

class StdHandlesStartup {
 public:
  StdHandlesStartup(HANDLE in, HANDLE out, HANDLE err);
  ~StdHandlesStartup();
  StdHandlesStartup(const StdHandlesStartup&) = delete;
  StdHandlesStartup& operator=(const StdHandlesStartup&) = delete;

  // False when the handle list could not be made.
  bool ok() const { return ok_; }
  STARTUPINFOW* info() { return &si_.StartupInfo; }

 private:
  HANDLE handles_[3];  // the attribute list points here
  std::vector<char> attr_buf_;
  STARTUPINFOEXW si_{};
  bool initialized_ = false;
  bool ok_ = false;
};

}  // namespace platform
