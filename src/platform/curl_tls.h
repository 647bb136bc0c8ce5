#pragma once
// TLS verification of every libcurl handle the program makes, decided in
// this one place.
#include "platform/libcurl.h"

namespace platform {

// Sets up `handle` so that a TLS peer is always verified: its certificate
// chain and its host name.
void ApplyTlsVerification(const CurlApi& api, CURL* handle);

}  // namespace platform
