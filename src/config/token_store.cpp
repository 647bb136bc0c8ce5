/*
 * Reads, replaces and clears the login's token bundle in a configuration record, and moves tokens
 * from older places into it. ConfigTokenStore keeps the last bundle set in this process beside the
 * record and answers from it first; otherwise it decodes the record's text through DecryptBundle.
 * Writing goes the other way, through EncryptBundle or as plain JSON, as the record's setting
 * says. The migration fills only an empty record and saves it itself, whereas the store's methods
 * leave saving to the caller.
 */
#include "config/token_store.h"

#include <mutex>

#include "codes/try.h"
#include "config/token_crypto.h"
#include "platform/home.h"
#include "platform/keyring.h"
#include "platform/file_ops.h"
#include "platform/local_files.h"
#include "platform/path_lookup.h"

namespace config {

const std::string kErrTokenNotFound = "token not found";

namespace {

class ConfigTokenStore : public TokenStore {
 public:
  explicit ConfigTokenStore(Config* cfg) : cfg_(cfg) {}

  void Clear() override {
    std::unique_lock lock(mu_);
    session_override_.reset();
    if (cfg_) {
      cfg_->Token.clear();
      cfg_->TokenExpiresAt.reset();
    }
  }

  tl::expected<TokenBundle, std::string> GetTokenBundle() override {
    std::shared_lock lock(mu_);
    // The bundle set in this process wins over whatever the record holds now.
    if (session_override_) return *session_override_;
    if (!cfg_ || cfg_->Token.empty()) return tl::unexpected(kErrTokenNotFound);
    auto bundle = DecryptBundle(cfg_->Token);
    // A missing key, damaged text and a bundle without an access token all look like no login
    // here; SealedTokenFailure gives the reason when an encrypted one can't be opened.
    if (!bundle || bundle->AccessToken.empty()) return tl::unexpected(kErrTokenNotFound);
    return *bundle;
  }

  tl::expected<void, std::string> SetTokenBundle(const TokenBundle& bundle) override {
    std::unique_lock lock(mu_);
    // Set before encryption, so this process keeps using the new bundle even if encrypting fails
    // and the record stays as it was.
    session_override_ = bundle;
    if (!cfg_) return {};
    std::string encoded;
    if (cfg_->Encrypt) {
      auto enc = EncryptBundle(bundle);
      if (!enc) return tl::unexpected("config token store: encrypt: " + enc.error());
      encoded = std::move(*enc);
    } else {
      encoded = BundleToJSON(bundle);
    }
    cfg_->Token = std::move(encoded);
    if (bundle.ExpiresAt.empty()) {
      cfg_->TokenExpiresAt.reset();
    } else {
      cfg_->TokenExpiresAt = bundle.ExpiresAt;
    }
    return {};
  }

 private:
  // Guards access through this object only; code that touches the Config directly is not held
  // back.
  std::shared_mutex mu_;
  Config* cfg_;
  std::optional<TokenBundle> session_override_;
};

// Puts an encrypted bundle into the record and saves it.
bool StoreMigrated(Config* cfg, const TokenBundle& bundle) {
  auto enc = EncryptBundle(bundle);
  if (!enc) return false;
  cfg->Token = std::move(*enc);
  if (!bundle.ExpiresAt.empty()) cfg->TokenExpiresAt = bundle.ExpiresAt;
  return cfg->Save().has_value();
}

}  // namespace

std::shared_ptr<TokenStore> NewConfigTokenStore(Config* cfg) { return std::make_shared<ConfigTokenStore>(cfg); }

tl::expected<std::string, std::string> EncryptBundle(const TokenBundle& bundle) {
  return EncryptToken(BundleToJSON(bundle));
}

tl::expected<TokenBundle, std::string> DecryptBundle(std::string_view stored) {
  VORN_TRY_ASSIGN(auto plain, DecryptToken(stored));
  // Empty text is not valid JSON, so it is answered before decoding.
  if (plain.empty()) return TokenBundle{};
  auto bundle = BundleFromJSON(plain);
  if (!bundle) return tl::unexpected("token: unmarshal bundle: " + bundle.error());
  return *bundle;
}

std::optional<std::string> SealedTokenFailure(const Config& cfg) {
  if (!cfg.Token.starts_with(kEncryptedTokenPrefix)) return std::nullopt;
  auto bundle = DecryptBundle(cfg.Token);
  if (bundle) return std::nullopt;
  return bundle.error();
}

std::string TokenFilePath() {
  constexpr char kSep = platform::kPathSeparator;
  return HomeDir() + kSep + ".vorn" + kSep + "token.json";
}

std::optional<TokenBundle> ReadLegacyTokenFile(const std::string& path) {
  // Only a regular file of at most 16 MiB: a FIFO or a device put there is
  // passed over like any other unusable file, never waited on.
  auto text = platform::ReadRegularFile(path);
  if (!text) return std::nullopt;
  auto bundle = BundleFromJSON(*text);
  if (!bundle || bundle->AccessToken.empty()) return std::nullopt;
  return *bundle;
}

void MigrateLegacyToken(Config* cfg) {
  if (!cfg || !cfg->Token.empty()) return;
  const std::string path = TokenFilePath();
  if (platform::PathInfoOf(path).has_value()) {
    // A usable file settles the matter: even if storing its bundle fails, the credential entry is
    // not tried.
    if (auto bundle = ReadLegacyTokenFile(path)) {
      // The old copy goes only after a successful save, so a failure leaves it for another
      // attempt.
      if (StoreMigrated(cfg, *bundle)) (void)platform::RemoveFile(path);
      return;
    }
  }
  auto store = platform::DefaultCredentialStore();
  auto value = store->Get(kKeyringService, kLegacyTokenAccount);
  if (!value || value->empty()) return;
  auto bundle = BundleFromJSON(*value);
  if (!bundle || bundle->AccessToken.empty()) return;
  if (StoreMigrated(cfg, *bundle)) (void)store->Delete(kKeyringService, kLegacyTokenAccount);
}

void InstallLegacyTokenMigration() {
  SetLegacyTokenMigration([](Config& cfg) { MigrateLegacyToken(&cfg); });
}

}  // namespace config
