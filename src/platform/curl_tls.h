#pragma once
// The one TLS trust setting of every libcurl handle vorn makes. Peer and host
// verification are always on. Trusted certificates come from OpenSSL's
// default certificate directory (SSL_CERT_DIR honoured), looked up one issuer
// at a time, when that directory holds hashed names; otherwise from libcurl's
// default CA bundle (on Windows, the system's root store). The choice is made
// once per process.
#include "platform/libcurl.h"

namespace platform {

void ApplyTlsVerification(const CurlApi& api, CURL* handle);

}  // namespace platform
