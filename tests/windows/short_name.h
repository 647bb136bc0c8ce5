#pragma once
// The short 8.3 alias Windows holds for a file of a long name, read from the
// system once the file exists, never assumed.
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/utf16_windows.h"

// A long name that gets an alias ("REPO~MN3.PDF" under Wine).
inline constexpr const char* kLongName = "report final version.pdf";

// The last element of the short form of the existing `path`.
inline std::string ShortNameOf(const std::string& path) {
  const std::wstring wide = platform::Win32Path(path);
  std::wstring out(GetShortPathNameW(wide.c_str(), nullptr, 0), L'\0');
  out.resize(GetShortPathNameW(wide.c_str(), out.data(), static_cast<DWORD>(out.size())));
  return platform::Utf8(std::filesystem::path(out).filename().wstring());
}
