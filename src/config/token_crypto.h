#pragma once
// Encryption of the stored token: AES-256-GCM under a master key that the
// credential store keeps (or that VORN_MASTER_KEY gives), and the Base64 text
// helpers it needs. Errors are plain messages.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace config {

using MasterKeyBytes = std::array<unsigned char, 32>;

// Prefix of the encrypted stored form: "aes256gcm:" + Base64(nonce || ciphertext || tag).
inline constexpr std::string_view kEncryptedTokenPrefix = "aes256gcm:";
// Where the master key lives in the credential store.
inline constexpr std::string_view kKeyringService = "vorn-cli";
inline constexpr std::string_view kMasterKeyAccount = "aes-master-key";
// Environment variable that fixes the master key (standard Base64 of 32 bytes).
inline constexpr const char* kMasterKeyEnv = "VORN_MASTER_KEY";

// "no AES master key available (OS keyring unreachable)"; where the store's
// library cannot be loaded, "no AES master key available: " and why instead.
extern const std::string kErrCryptoNoKeyring;

// Standard Base64 with padding.
std::string Base64Encode(std::string_view bytes);
// Strict standard Base64 (padding required; "illegal base64 data at input byte N").
tl::expected<std::string, std::string> Base64Decode(std::string_view text);

// The encrypted form of `plain` under the master key.
tl::expected<std::string, std::string> EncryptToken(std::string_view plain);
// The plaintext of a stored text: "" for "", the opened bytes for the encrypted
// form, any other text unchanged.
tl::expected<std::string, std::string> DecryptToken(std::string_view stored);

// The cipher steps: `raw` is nonce || ciphertext || tag, already Base64-decoded.
tl::expected<std::string, std::string> EncryptWith(const MasterKeyBytes& key, std::string_view plain);
tl::expected<std::string, std::string> DecryptWith(const MasterKeyBytes& key, std::string_view raw);

// The master key: the fixed key when set, else the credential-store entry;
// a new key is made only when the store says it holds no entry.
tl::expected<MasterKeyBytes, std::string> MasterKey();

// The fixed key from VORN_MASTER_KEY, read once per process (nullopt when unset
// or empty); a bad value is an error kept for the whole process.
tl::expected<std::optional<MasterKeyBytes>, std::string> LoadFixedMasterKey();
// The decoding behind LoadFixedMasterKey, for any text.
tl::expected<std::optional<MasterKeyBytes>, std::string> ParseFixedMasterKey(std::string_view text);
// Forgets the kept fixed key so the next call reads the environment again (tests).
void ResetFixedMasterKeyForTesting();

}  // namespace config
