#pragma once
// The token store: reads, replaces and clears the login's token bundle kept in
// the configuration record's `token` field (encrypted or as plain JSON), and
// moves tokens stored by older layouts into the record when it is loaded.
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

#include <tl/expected.hpp>

#include "config/config.h"
#include "config/token_bundle.h"

namespace config {

// "token not found"
extern const std::string kErrTokenNotFound;
// Account of the bundle that the older layout kept in the credential store.
inline constexpr std::string_view kLegacyTokenAccount = "token";

class TokenStore {
 public:
  virtual ~TokenStore() = default;
  // Drops the bundle: the record's token becomes empty and its expiry absent.
  virtual void Clear() = 0;
  // The bundle, or kErrTokenNotFound (also for a token that can't be read).
  virtual tl::expected<TokenBundle, std::string> GetTokenBundle() = 0;
  // Keeps the bundle for this process and writes it into the record, encrypted
  // when the record's `encrypt` is on. The caller saves the record.
  virtual tl::expected<void, std::string> SetTokenBundle(const TokenBundle& bundle) = 0;
};

// The store over `cfg` (not owned; may be null, then only the in-process
// bundle is kept). `cfg` must outlive the store.
std::shared_ptr<TokenStore> NewConfigTokenStore(Config* cfg);

// The bundle's JSON, encrypted.
tl::expected<std::string, std::string> EncryptBundle(const TokenBundle& bundle);
// The bundle of a stored text; "" gives an empty bundle.
tl::expected<TokenBundle, std::string> DecryptBundle(std::string_view stored);

// Why the record's stored token cannot be read, when it is in the encrypted
// form and cannot be opened (no master key, a wrong one, a damaged text);
// nullopt for no token, a plain one or one that opens.
std::optional<std::string> SealedTokenFailure(const Config& cfg);

// <home>/.vorn/token.json, the older layout's token file.
std::string TokenFilePath();
// The bundle in `path` when the file reads and decodes and has an access token.
std::optional<TokenBundle> ReadLegacyTokenFile(const std::string& path);

// Moves a token from the older layouts (the token file, else the credential
// entry vorn-cli/token) into an empty `token`, encrypted, and saves the record;
// the old copy is removed once the save succeeds. Silent on every failure.
void MigrateLegacyToken(Config* cfg);
// Registers MigrateLegacyToken as the step that config::Load runs last.
void InstallLegacyTokenMigration();

}  // namespace config
