#pragma once
// SHA-256 of bytes that come piece by piece (bodies the fakes read as they
// stream), as lower-case hexadecimal.
#include <openssl/evp.h>

#include <string>
#include <string_view>

#include "transfer/tos_sign.h"

namespace fake {

class Sha256 {
 public:
  Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
  ~Sha256() { EVP_MD_CTX_free(ctx_); }
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void Add(const char* data, size_t len) { EVP_DigestUpdate(ctx_, data, len); }
  // The digest of everything added; call once.
  std::string Hex() {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx_, md, &len);
    return transfer::tos::HexLower(std::string_view(reinterpret_cast<const char*>(md), len));
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace fake
