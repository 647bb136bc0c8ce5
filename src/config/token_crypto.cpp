/*
 * Turns token text into an encrypted, prefixed Base64 text and back, and obtains the 32-byte key
 * both directions need. EncryptToken and DecryptToken get the key from MasterKey, then EncryptWith
 * and DecryptWith do the OpenSSL work on nonce, ciphertext and tag laid end to end. MasterKey
 * takes the fixed key from the environment first and turns to the credential store only without
 * one. The outcome of reading the fixed key, good or bad, stays in a mutex-guarded global after
 * the first read.
 */
#include "config/token_crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "codes/try.h"
#include "platform/keyring.h"

namespace config {

const std::string kErrCryptoNoKeyring = "no AES master key available (OS keyring unreachable)";

namespace {

constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

std::string OpenSSLError() {
  // ERR_get_error takes the oldest entry from this thread's queue, and the rest are cleared below
  // so a later failure doesn't report a stale cause.
  unsigned long code = ERR_get_error();
  if (code == 0) return "unknown OpenSSL error";
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return buf;
}

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<MasterKeyBytes> KeyFromBytes(std::string_view bytes) {
  // A key of 31 or 33 bytes gives nullopt; it is never padded or cut to fit.
  if (bytes.size() != MasterKeyBytes{}.size()) return std::nullopt;
  MasterKeyBytes key;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

// A stored key text that decodes to exactly 32 bytes.
std::optional<MasterKeyBytes> KeyFromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto raw = Base64Decode(text);
  if (!raw) return std::nullopt;
  return KeyFromBytes(*raw);
}

const std::string kErrUnusableKey =
    "token: the AES master key in the OS keyring is unusable (want standard base64 of 32 bytes)";

// Why the credential store gave no key: a library that could not be loaded is
// named as such (the store itself may well run).
std::string NoKeyFrom(const platform::KeyringError& e) {
  if (e.kind == platform::KeyringError::Kind::kNoLibrary) return "no AES master key available: " + e.message;
  return kErrCryptoNoKeyring;
}

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  // Each started group of three bytes takes four characters: a 32-byte key needs 4 * ((32 + 2) /
  // 3) = 44. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
  // terminator.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

tl::expected<std::string, std::string> Base64Decode(std::string_view input) {
  // Line breaks are skipped; everything else must be the standard alphabet
  // in whole padded groups of four.
  std::string text;
  text.reserve(input.size());
  size_t pad = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    if (c == '\r' || c == '\n') continue;
    // Padding may start only at the third or fourth place of a group, and after the first '='
    // nothing but '=' is accepted. "QQ==" passes, while "Q===" fails at byte 1 and "QQ=A" at byte
    // 3.
    bool ok = pad == 0 ? (IsBase64Char(c) || (c == '=' && text.size() % 4 >= 2)) : c == '=';
    if (ok && c == '=') ++pad;
    if (!ok || pad > 2) return tl::unexpected("illegal base64 data at input byte " + std::to_string(i));
    text.push_back(c);
  }
  // Catches a missing or surplus '=', as in "QQ=" or "QQE==", which the loop lets through.
  if (text.size() % 4 != 0) return tl::unexpected("illegal base64 data at input byte " + std::to_string(input.size()));
  std::string out(3 * (text.size() / 4), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return tl::unexpected(std::string("illegal base64 data at input byte 0"));
  // EVP_DecodeBlock counts padding as zero bytes, so those are cut off: "QQ==" decodes to 3 bytes,
  // minus 2 for padding, leaving the single byte "A".
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

tl::expected<std::string, std::string> EncryptWith(const MasterKeyBytes& key, std::string_view plain) {
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  // The cipher is set without key or nonce first, because the nonce length has to be fixed before
  // the nonce is read.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
    return tl::unexpected("token: aes new cipher: " + OpenSSLError());
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1) {
    return tl::unexpected("token: gcm new: " + OpenSSLError());
  }
  std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  // A fresh random nonce goes straight into the front of the result, where DecryptWith looks for
  // it. GCM loses its protection if a nonce repeats under the same key, so this must run for each
  // call.
  if (RAND_bytes(out, kNonceSize) != 1) return tl::unexpected("token: nonce: " + OpenSSLError());
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), out) != 1) {
    return tl::unexpected("token: aes new cipher: " + OpenSSLError());
  }
  int len = 0;
  // Empty input skips the update and still yields a nonce and a tag, 28 bytes in all.
  if (!plain.empty() && EVP_EncryptUpdate(ctx.get(), out + kNonceSize, &len,
                                          reinterpret_cast<const unsigned char*>(plain.data()),
                                          static_cast<int>(plain.size())) != 1) {
    return tl::unexpected("token: gcm seal: " + OpenSSLError());
  }
  int tail = 0;
  // The tag exists only after the final step, so the order of these two calls matters. The final
  // step adds no bytes in GCM, so the tag starts right after the ciphertext.
  if (EVP_EncryptFinal_ex(ctx.get(), out + kNonceSize + len, &tail) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + kNonceSize + plain.size()) != 1) {
    return tl::unexpected("token: gcm seal: " + OpenSSLError());
  }
  return std::string(kEncryptedTokenPrefix) + Base64Encode(sealed);
}

tl::expected<std::string, std::string> DecryptWith(const MasterKeyBytes& key, std::string_view raw) {
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
    return tl::unexpected("token: aes new cipher: " + OpenSSLError());
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1) {
    return tl::unexpected("token: gcm new: " + OpenSSLError());
  }
  // Up to 12 bytes is too short, 13 to 27 fails as unauthenticated, and exactly 28 is a sealed
  // empty text with `body` 0.
  if (raw.size() < kNonceSize + 1) return tl::unexpected(std::string("token: ciphertext too short"));
  // Shorter than a tag cannot open; it fails below like any altered text.
  if (raw.size() < kNonceSize + kTagSize) {
    return tl::unexpected(std::string("token: gcm open: cipher: message authentication failed"));
  }
  const auto* in = reinterpret_cast<const unsigned char*>(raw.data());
  size_t body = raw.size() - kNonceSize - kTagSize;
  if (EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), in) != 1) {
    return tl::unexpected("token: aes new cipher: " + OpenSSLError());
  }
  std::string plain(body, '\0');
  int len = 0;
  // The bytes written here are not yet authenticated; they leave this function only after the
  // final step has checked the tag.
  if (body > 0 && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                                    in + kNonceSize, static_cast<int>(body)) != 1) {
    return tl::unexpected(std::string("token: gcm open: cipher: message authentication failed"));
  }
  std::array<unsigned char, kTagSize> tag;
  std::copy(in + kNonceSize + body, in + raw.size(), tag.begin());
  int tail = 0;
  // The expected tag must be set before the final step, which compares it. A wrong key and altered
  // bytes give the same failure.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + len, &tail) != 1) {
    ERR_clear_error();
    return tl::unexpected(std::string("token: gcm open: cipher: message authentication failed"));
  }
  return plain;
}

tl::expected<std::optional<MasterKeyBytes>, std::string> ParseFixedMasterKey(std::string_view text) {
  if (text.empty()) return std::optional<MasterKeyBytes>{};
  auto raw = Base64Decode(text);
  if (!raw) return tl::unexpected("token: invalid fixedMasterKey (base64 decode): " + raw.error());
  auto key = KeyFromBytes(*raw);
  if (!key) {
    return tl::unexpected("token: invalid fixedMasterKey length: got " + std::to_string(raw->size()) + ", want 32");
  }
  return key;
}

namespace {
std::mutex g_fixed_mu;
// The outer optional tells whether the environment was read, the expected whether the value was
// valid, the inner optional whether a key was given.
std::optional<tl::expected<std::optional<MasterKeyBytes>, std::string>> g_fixed;  // kept once read
}  // namespace

tl::expected<std::optional<MasterKeyBytes>, std::string> LoadFixedMasterKey() {
  std::lock_guard lock(g_fixed_mu);
  if (!g_fixed) {
    const char* env = std::getenv(kMasterKeyEnv);
    g_fixed = ParseFixedMasterKey(env ? env : "");
  }
  return *g_fixed;
}

void ResetFixedMasterKeyForTesting() {
  std::lock_guard lock(g_fixed_mu);
  g_fixed.reset();
}

tl::expected<MasterKeyBytes, std::string> MasterKey() {
  VORN_TRY_ASSIGN(auto fixed, LoadFixedMasterKey());
  // With a fixed key the credential store is never touched.
  if (fixed) return *fixed;

  auto store = platform::DefaultCredentialStore();
  auto stored = store->Get(kKeyringService, kMasterKeyAccount);
  if (stored) {
    // An entry we cannot use is reported, never replaced: replacing it would
    // make every token stored under it unreadable for good.
    auto key = KeyFromText(*stored);
    if (!key) return tl::unexpected(kErrUnusableKey);
    return *key;
  }
  // Only a definite "no such entry" makes a new key; a store that could not
  // be asked may well hold one.
  if (!stored.error().not_found()) return tl::unexpected(NoKeyFrom(stored.error()));

  MasterKeyBytes fresh;
  if (RAND_bytes(fresh.data(), static_cast<int>(fresh.size())) != 1) {
    return tl::unexpected("token: generate master key: " + OpenSSLError());
  }
  std::string text = Base64Encode(std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size()));
  if (auto set = store->Set(kKeyringService, kMasterKeyAccount, text); !set) {
    return tl::unexpected(NoKeyFrom(set.error()));
  }
  // Another process may have stored its own new key at the same time: use
  // whatever the store kept, so both encrypt under the same key.
  auto kept = store->Get(kKeyringService, kMasterKeyAccount);
  if (!kept) return tl::unexpected(NoKeyFrom(kept.error()));
  auto key = KeyFromText(*kept);
  if (!key) return tl::unexpected(kErrUnusableKey);
  return *key;
}

tl::expected<std::string, std::string> EncryptToken(std::string_view plain) {
  VORN_TRY_ASSIGN(auto key, MasterKey());
  return EncryptWith(key, plain);
}

tl::expected<std::string, std::string> DecryptToken(std::string_view stored) {
  if (stored.empty()) return std::string();
  // Text without the prefix passes through before any key is sought, so plain stored tokens work
  // without a keyring.
  if (!stored.starts_with(kEncryptedTokenPrefix)) return std::string(stored);
  // Decoding comes before the key lookup, so damaged Base64 fails without asking for, or creating,
  // a key.
  auto raw = Base64Decode(stored.substr(kEncryptedTokenPrefix.size()));
  if (!raw) return tl::unexpected("token: decode base64: " + raw.error());
  VORN_TRY_ASSIGN(auto key, MasterKey());
  return DecryptWith(key, *raw);
}

}  // namespace config
