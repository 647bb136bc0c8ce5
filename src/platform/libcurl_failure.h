#pragma once
// Whether libcurl failed to load in this process, for callers that need no
// curl types (so no curl headers either).
#include <optional>
#include <string>

namespace platform {

// Why libcurl is not at hand, when this process has tried to load it and
// could not; nothing when it loaded or was never asked for. Never loads it.
struct CurlFailure {
  std::string error;    // Curl()'s error
  std::string package;  // the package to install (PackageToInstall); may be empty
};
std::optional<CurlFailure> CurlLoadFailure();

}  // namespace platform
