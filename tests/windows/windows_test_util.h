#pragma once
// Helpers of the Windows platform tests.
#include <windows.h>
#undef ReplaceFile  // Windows' own call of that name, not platform::ReplaceFile

#include <filesystem>
#include <string>

#include "platform/random.h"
#include "platform/utf16_windows.h"

// The child program built beside the test program.
inline std::string ChildEchoPath() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return platform::Utf8(std::filesystem::path(std::wstring(self, n)).replace_filename(L"child_echo.exe").wstring());
}

// A new folder under the system's temporary folder, removed with what it
// holds when the object goes away; its name holds non-ASCII letters.
struct TempDir {
  std::string path;
  TempDir() {
    unsigned char r[8];
    platform::RandomBytes(r, sizeof r);
    std::string name = "vorn-测试-";
    for (unsigned char c : r) name += "0123456789abcdef"[c % 16];
    const std::filesystem::path p = std::filesystem::temp_directory_path() / platform::Utf16(name);
    std::filesystem::create_directories(p);
    path = platform::Utf8(p.wstring());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(platform::Utf16(path)), ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};
