/*
 * Enciphers command lines into Base64 texts that each carry their own salt. EncryptShells passes
 * the lines one by one to EncryptShell, which draws a salt and leaves the rest to
 * EncryptShellWithSalt: it derives key and IV, writes the magic and the salt, enciphers the line
 * behind them and encodes the whole buffer. Failures come back as texts, with OpenSSLError
 * supplying the library's reason.
 */
#include "task/shell_cipher.h"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>

#include "codes/try.h"
#include "config/token_crypto.h"

namespace task {
namespace {

constexpr std::string_view kSaltedMagic = "Salted__";
constexpr int kKeySize = 32;
constexpr int kIvSize = 16;

std::string OpenSSLError(const char* step) {
  // Takes the oldest queued error and then empties this thread's queue, so that a later failure
  // does not report a leftover from this one.
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(step) + ": unknown OpenSSL error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return std::string(step) + ": " + buf;
}

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Key and IV wiped when they go out of scope.
struct KeyMaterial {
  unsigned char key[kKeySize];
  unsigned char iv[kIvSize];
  ~KeyMaterial() {
    // OPENSSL_cleanse rather than memset, because a compiler may drop a memset on memory that is
    // about to go out of use.
    OPENSSL_cleanse(key, sizeof key);
    OPENSSL_cleanse(iv, sizeof iv);
  }
};

}  // namespace

std::string ShellPassphraseFromEnv() {
  const char* v = std::getenv(kShellPassphraseEnv);
  return v != nullptr ? std::string(v) : std::string();
}

tl::expected<std::string, std::string> EncryptShellWithSalt(std::string_view passphrase, std::string_view line,
                                                            const ShellSalt& salt) {
  if (passphrase.empty()) return tl::unexpected(std::string(kShellPassphraseMissing));
  const EVP_CIPHER* cipher = EVP_aes_256_cbc();
  KeyMaterial km;
  // The call returns the length of the derived key, so anything but 32 is a failure; it fills the
  // IV as well.
  if (EVP_BytesToKey(cipher, EVP_md5(), salt.data(), reinterpret_cast<const unsigned char*>(passphrase.data()),
                     static_cast<int>(passphrase.size()), 1, km.key, km.iv) != kKeySize) {
    return tl::unexpected(OpenSSLError("derive key"));
  }
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), cipher, nullptr, km.key, km.iv) != 1) {
    return tl::unexpected(OpenSSLError("aes new cipher"));
  }
  std::string layout(kSaltedMagic);
  layout.append(reinterpret_cast<const char*>(salt.data()), salt.size());
  const size_t head = layout.size();
  layout.resize(head + line.size() + kIvSize);  // room for the whole padding block
  // Taken only after the resize, which may move the buffer.
  auto* out = reinterpret_cast<unsigned char*>(layout.data() + head);
  int n = 0;
  int tail = 0;
  if (EVP_EncryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(line.data()),
                        static_cast<int>(line.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out + n, &tail) != 1) {
    return tl::unexpected(OpenSSLError("aes encrypt"));
  }
  // Cuts off the unused room. A 20-byte line takes 16 bytes from the update and 16 from the final
  // call, so the layout is 16 + 32 = 48 bytes and its Base64 text 64 characters.
  layout.resize(head + static_cast<size_t>(n) + static_cast<size_t>(tail));
  return config::Base64Encode(layout);
}

tl::expected<std::string, std::string> EncryptShell(std::string_view passphrase, std::string_view line) {
  // Tested here too, so that an empty passphrase is reported before the random source is asked for
  // anything.
  if (passphrase.empty()) return tl::unexpected(std::string(kShellPassphraseMissing));
  ShellSalt salt;
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return tl::unexpected(OpenSSLError("salt"));
  return EncryptShellWithSalt(passphrase, line, salt);
}

tl::expected<std::vector<std::string>, std::string> EncryptShells(std::string_view passphrase,
                                                                  const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const std::string& line : lines) {
    // Each line gets its own salt, so two equal command lines do not give equal texts.
    VORN_TRY_ASSIGN(auto enc, EncryptShell(passphrase, line));
    out.push_back(std::move(enc));
  }
  return out;
}

}  // namespace task
