#include "platform/curl_tls.h"

namespace platform {

void ApplyTlsVerification(const CurlApi& api, CURL* handle) {
  api.easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
}

}  // namespace platform
