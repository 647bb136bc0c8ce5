#include "platform/curl_tls.h"

#include "platform/cert_dir.h"

#include <string>

namespace platform {
namespace {

// The hashed directory (or list) to verify against; empty: libcurl's bundle.
const std::string& TrustedDir() {
  static const std::string dir = [] {
    std::string d = DefaultCertDir();
    return HoldsHashedCerts(d) ? d : std::string();
  }();
  return dir;
}

}  // namespace

void ApplyTlsVerification(const CurlApi& api, CURL* handle) {
  api.easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  api.easy_setopt(handle, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const std::string& dir = TrustedDir();
  if (dir.empty()) {
#if defined(_WIN32)
    // Windows' own root store, read through the system's certificate API.
    api.easy_setopt(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
    api.easy_setopt(handle, CURLOPT_PROXY_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
    return;
  }
  // No bundle: libcurl would otherwise parse its default one for every handle.
  api.easy_setopt(handle, CURLOPT_CAINFO, static_cast<const char*>(nullptr));
  api.easy_setopt(handle, CURLOPT_CAPATH, dir.c_str());
  api.easy_setopt(handle, CURLOPT_PROXY_CAINFO, static_cast<const char*>(nullptr));
  api.easy_setopt(handle, CURLOPT_PROXY_CAPATH, dir.c_str());
}

}  // namespace platform
