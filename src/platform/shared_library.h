#pragma once
// Shared libraries loaded when first needed rather than at start-up, so that
// commands which never reach the network or the credential store start
// without mapping them (and their dependencies) at all.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace platform {

class SharedLibrary {
 public:
  // Opens the first of `names` (sonames) that loads.
  static tl::expected<SharedLibrary, std::string> Open(std::initializer_list<const char*> names);

  // The address of `symbol` in the library or its dependencies; nullptr when
  // absent (the error is kept for Error()).
  void* Find(const char* symbol);

  // Fills `fn` with `symbol`; false (and Error() names it) when absent.
  template <typename Fn>
  bool Bind(Fn& fn, const char* symbol) {
    fn = reinterpret_cast<Fn>(Find(symbol));
    return fn != nullptr;
  }

  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string name_;
  std::string error_;
};

// The package to install for a library that cannot be loaded: `package`,
// the Debian package that holds it; empty on Windows, whose libraries ship
// beside the program.
std::string_view PackageToInstall(std::string_view package);

// What a library that cannot be found comes with: " (install the Debian
// package <package>)"; empty on Windows.
inline std::string InstallHint(std::string_view package) {
  const std::string_view p = PackageToInstall(package);
  return p.empty() ? std::string() : " (install the Debian package " + std::string(p) + ")";
}

// Opens the first of `names` that loads and fills `api` through `bind`
// (false when a symbol is missing); the error of either step starts
// "cannot load <what>: ", and a library that none of the names opens ends
// with the install hint of `package`, the Debian package that holds it.
template <typename Api, typename BindFn>
tl::expected<Api*, std::string> LoadApi(const std::string& what, std::string_view package,
                                        std::initializer_list<const char*> names, Api& api, BindFn bind) {
  auto lib = SharedLibrary::Open(names);
  if (!lib) return tl::unexpected("cannot load " + what + ": " + lib.error() + InstallHint(package));
  if (!bind(*lib)) return tl::unexpected("cannot load " + what + ": " + lib->Error());
  return &api;
}

}  // namespace platform
