#include "platform/shared_library.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/utf16_windows.h"

namespace platform {
namespace {

// The names a library given by its POSIX soname has as a DLL:
// "libcurl.so.4" is "libcurl-4.dll" or "libcurl.dll" (MinGW's two ways of
// naming a build), "libzip.so" is "libzip.dll".
std::vector<std::string> DllNames(std::string_view soname) {
  const size_t so = soname.find(".so");
  if (so == std::string_view::npos) return {std::string(soname)};
  const std::string base(soname.substr(0, so));
  std::vector<std::string> out;
  std::string_view version = soname.substr(so + 3);
  if (!version.empty() && version.front() == '.') {
    version.remove_prefix(1);
    out.push_back(base + "-" + std::string(version.substr(0, version.find('.'))) + ".dll");
  }
  out.push_back(base + ".dll");
  return out;
}

// The folder of the running program: DLLs are looked for there first.
std::wstring ProgramDir() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

tl::expected<SharedLibrary, std::string> SharedLibrary::Open(std::initializer_list<const char*> names) {
  std::string errors;
  const std::wstring dir = ProgramDir();
  // "libsqlite3.so.0" and "libsqlite3.so" both give "libsqlite3.dll": each
  // DLL is tried, and named in the message, once.
  std::vector<std::string> tried;
  for (const char* soname : names) {
    for (const std::string& name : DllNames(soname)) {
      if (std::find(tried.begin(), tried.end(), name) != tried.end()) continue;
      tried.push_back(name);
      // Only the program's own folder and the system folders: never the
      // current folder, where anyone may have left a DLL of that name.
      HMODULE h = nullptr;
      if (!dir.empty()) h = LoadLibraryExW((dir + Utf16(name)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      if (h == nullptr) h = LoadLibraryExW(Utf16(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
      if (h != nullptr) {
        SharedLibrary lib;
        lib.handle_ = reinterpret_cast<void*>(h);
        lib.name_ = name;
        return lib;
      }
      if (!errors.empty()) errors += "; ";
      errors += name + ": " + WindowsErrorText(GetLastError());
    }
  }
  return tl::unexpected(errors);
}

std::string_view PackageToInstall(std::string_view) { return {}; }

void* SharedLibrary::Find(const char* symbol) {
  void* p = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol));
  if (p == nullptr && error_.empty()) error_ = name_ + ": missing symbol " + symbol;
  return p;
}

}  // namespace platform
