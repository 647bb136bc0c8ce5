#pragma once
// What a file system makes of the last element of a local path: Windows
// takes some names for devices, refuses some characters, and drops a
// trailing "." or blank, so that the file made is not the one named. On
// POSIX systems every such name is an ordinary file name.
#include <string_view>

namespace platform {

// Which file system's rules a local name must follow.
enum class NameRules { Posix, Windows };
#ifdef _WIN32
inline constexpr NameRules kHostNameRules = NameRules::Windows;
#else
inline constexpr NameRules kHostNameRules = NameRules::Posix;
#endif

// CON, PRN, AUX, NUL, COM0-9, LPT0-9 (the digit also a superscript 1, 2 or
// 3), CONIN$ and CONOUT$, before any extension and trailing blanks, in any
// letter case.
bool IsWindowsDeviceName(std::string_view name);

// Whether Windows takes a path's element for a device: a device name
// (IsWindowsDeviceName), also followed by a single ":" ("CON:", "com1:").
bool IsWindowsDeviceElement(std::string_view element);

// Whether Windows would make the name without its end: it ends in "." or a
// blank ("." and ".." name folders and stay).
bool WindowsDropsNameEnd(std::string_view name);

// Whether the name holds a character no Windows file name may hold:
// ':' ? * < > " |.
bool HasWindowsRefusedChar(std::string_view name);

// The last element of a path under Windows rules: after the last "/", "\"
// or drive ":", once trailing separators are cut ("out" for "C:\out\").
std::string_view WindowsLastElement(std::string_view path);

}  // namespace platform
