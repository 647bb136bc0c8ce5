/*
 * Builds a one-entry attribute list over the member copy of the three handles and ties it to the
 * start-up information, then deletes it on destruction if it was initialized.
 */
#include "platform/std_handles_windows.h"

namespace platform {

StdHandlesStartup::StdHandlesStartup(HANDLE in, HANDLE out, HANDLE err) : handles_{in, out, err} {
  SIZE_T attr_size = 0;
  // This call fails by design: given no buffer, it only reports the size that attr_buf_ needs.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  attr_buf_.resize(attr_size);
  auto* attrs = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_buf_.data());
  initialized_ = InitializeProcThreadAttributeList(attrs, 1, 0, &attr_size) != FALSE;
  ok_ = initialized_ && UpdateProcThreadAttribute(attrs, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                                  sizeof handles_, nullptr, nullptr) != FALSE;
  si_.StartupInfo.cb = sizeof si_;
  si_.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si_.StartupInfo.hStdInput = in;
  si_.StartupInfo.hStdOutput = out;
  si_.StartupInfo.hStdError = err;
  si_.lpAttributeList = attrs;
}

StdHandlesStartup::~StdHandlesStartup() {
  if (initialized_) DeleteProcThreadAttributeList(si_.lpAttributeList);
}

}  // namespace platform
