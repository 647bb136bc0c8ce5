#pragma once
// UTF-8 text to and from the UTF-16 of Windows' wide-character calls (Windows
// builds only).
#include <string>
#include <string_view>

namespace platform {

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);

// The system's message for an error code, without its closing full stop and
// line end.
std::string WindowsErrorText(unsigned long code);

// The errno value closest to a Windows error code.
int ErrnoOfWindowsError(unsigned long code);

}  // namespace platform
