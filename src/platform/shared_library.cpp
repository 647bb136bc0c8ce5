#include "platform/shared_library.h"

#include <dlfcn.h>

namespace platform {

tl::expected<SharedLibrary, std::string> SharedLibrary::Open(std::initializer_list<const char*> names) {
  std::string errors;
  for (const char* name : names) {
    // Never unloaded: the library's state lives as long as the process.
    // Bound lazily: of the thousands of functions libcurl and its two dozen
    // dependencies import, a call reaches few; the symbols vorn itself needs
    // are checked when it binds them.
    if (void* h = dlopen(name, RTLD_LAZY | RTLD_LOCAL)) {
      SharedLibrary lib;
      lib.handle_ = h;
      lib.name_ = name;
      return lib;
    }
    const char* e = dlerror();
    if (!errors.empty()) errors += "; ";
    errors += e != nullptr ? e : name;
  }
  return tl::unexpected(errors);
}

std::string_view PackageToInstall(std::string_view package) { return package; }

void* SharedLibrary::Find(const char* symbol) {
  dlerror();
  void* p = dlsym(handle_, symbol);
  if (p == nullptr && error_.empty()) error_ = name_ + ": missing symbol " + symbol;
  return p;
}

}  // namespace platform
