#pragma once
// UTF-8 text to and from the UTF-16 of Windows' wide-character calls (Windows
// builds only).
#include <string>
#include <string_view>

#include "platform/long_path.h"

namespace platform {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// A local path as a Win32 file call takes it: in UTF-16, and from `limit`
// characters on in the long form (WindowsLongPath) made against the working
// folder. Only the call gets it: messages keep the path as it was.
std::wstring Win32Path(std::string_view path, size_t limit = kWindowsMaxPath);

// The system's message for an error code, without its closing full stop and
// line end.
std::string WindowsErrorText(unsigned long code);

// The errno value closest to a Windows error code.
int ErrnoOfWindowsError(unsigned long code);

}  // namespace platform
