/*
 * Turns stored configuration values into the form `config show` and `config get` present, and
 * applies `config set` where one key affects another. Both readers pass the stored value and the
 * key's display rule through one switch, which masks secrets and localises times. The setter hands
 * every key but `encrypt` to SetKey; it stores the token anew when encryption is switched and
 * clears a derived assistant address when the base address changes.
 */
#include "config/config_view.h"

#include "config/config_keys.h"
#include "config/login_time.h"
#include "text/text_util.h"
#include "config/token_bundle.h"
#include "config/token_crypto.h"
#include "config/token_store.h"
#include "config/ruzivar_base.h"

namespace config {
namespace {

jsonv::Value OptionalText(const std::optional<std::string>& v) { return v ? jsonv::Value(*v) : jsonv::Value(); }

// The view points into `cfg` and holds only while that text is unchanged. A key that isn't a plain
// text gives an empty view, so the masking rules fit text keys only.
std::string_view StoredText(const Config& cfg, const KeyInfo& key) {
  auto* field = std::get_if<std::string Config::*>(&key.field);
  return field != nullptr ? std::string_view(cfg.**field) : std::string_view();
}

// A key's value as `shown`; `stored` is its plain value.
jsonv::Value Present(const Config& cfg, const KeyInfo& key, Shown shown, jsonv::Value stored) {
  // Breaking out returns the stored value as it is, so a rule that masks must return from its own
  // case. Both callers filter out hidden keys before this.
  switch (shown) {
    case Shown::Hidden:
    case Shown::Plain:
      break;
    case Shown::LocalTime: return jsonv::Value(NormalizeLoginTime(StoredText(cfg, key)));
    case Shown::Expiry: return OptionalText(TokenExpiresAtForShow(&cfg));
    case Shown::MaskedToken: return jsonv::Value(MaskConfigToken(StoredText(cfg, key)));
    case Shown::MaskedSecret: return jsonv::Value(MaskConfigSecret(StoredText(cfg, key)));
    case Shown::Starred: return jsonv::Value(StoredText(cfg, key).empty() ? std::string() : std::string("***"));
    case Shown::RuzivarBase: return jsonv::Value(ResolveRuzivarBaseURL(&cfg));
  }
  return stored;
}

}  // namespace

std::string MaskConfigToken(std::string_view token) {
  std::string_view t = text::TrimSpace(token);
  if (t.empty()) return {};
  // Keeping the prefix shows that the stored token is encrypted without printing more of it.
  if (t.starts_with(kEncryptedTokenPrefix)) return std::string(kEncryptedTokenPrefix) + "***";
  return "***";
}

std::string MaskConfigSecret(std::string_view secret) {
  std::string_view t = text::TrimSpace(secret);
  if (t.empty()) return {};
  // At 8 bytes the two ends would spell out the whole secret, so only longer ones show them:
  // "abcdefghijkl" gives "abcd...ijkl".
  if (t.size() > 8) return std::string(t.substr(0, 4)) + "..." + std::string(t.substr(t.size() - 4));
  return "***";
}

std::optional<std::string> TokenExpiresAtForShow(const Config* cfg) {
  if (cfg == nullptr || !cfg->TokenExpiresAt) return std::nullopt;
  std::string_view t = text::TrimSpace(*cfg->TokenExpiresAt);
  // An absent expiry has already returned none; a blank one counts as never expiring, as does a
  // year of 9999.
  if (t.empty() || t == kNeverExpires || t.starts_with("9999-")) {
    return cfg->Lang == "zh" ? std::string("永不过期") : std::string("Never expires");
  }
  return NormalizeLoginTime(t);
}

std::string TokenStatus(TokenStore* tokens) {
  if (tokens == nullptr) return "none";
  auto bundle = tokens->GetTokenBundle();
  if (!bundle || bundle->AccessToken.empty()) return "none";
  return bundle->IsExpired() ? "expired" : "valid";
}

jsonv::Value ConfigShowPayload(const Config& cfg, TokenStore* tokens) {
  jsonv::Object m;  // a map: written in sorted key order
  for (const KeyInfo& key : Keys()) {
    if (key.show != Shown::Hidden) m.set(std::string(key.name), Present(cfg, key, key.show, StoredValue(cfg, key)));
  }
  m.set("token_status", TokenStatus(tokens));
  return jsonv::Value(std::move(m));
}

// GetKey refuses unknown and hidden names and applies the `language` fallback; the row then
// decides the form, so a set terminal_token comes back as "***".
tl::expected<jsonv::Value, std::string> GetConfigValue(const Config& cfg, std::string_view key) {
  auto value = GetKey(cfg, key);
  const KeyInfo* info = FindKey(key);
  if (!value || info == nullptr) return value;  // tools.<name> as stored
  return Present(cfg, *info, info->get, std::move(*value));
}

// The bundle is read while cfg.Encrypt still has the old setting and written back after it takes
// the new one, through a store built on this same cfg.
tl::expected<void, std::string> ToggleTokenEncryption(Config& cfg, bool want_encrypted) {
  if (cfg.Token.empty()) return {};
  auto store = NewConfigTokenStore(&cfg);
  auto bundle = store->GetTokenBundle();
  // A token that can't be read (its key is gone) stays as it is.
  if (!bundle || bundle->AccessToken.empty()) return {};
  cfg.Encrypt = want_encrypted;
  if (auto r = store->SetTokenBundle(*bundle); !r) return tl::unexpected("re-encrypt token: " + r.error());
  return {};
}

tl::expected<void, std::string> SetConfigValue(Config& cfg, std::string_view key, std::string_view value) {
  if (key == "encrypt") {
    auto want = ParseSwitch(value);
    if (!want) return tl::unexpected(std::string("encrypt must be true or false"));
    if (*want != cfg.Encrypt) {
      if (auto r = ToggleTokenEncryption(cfg, *want); !r) return r;
    }
    // Needed even after the toggle, which returns before changing the setting when there is no
    // readable token.
    cfg.Encrypt = *want;
    return {};
  }
  if (auto r = SetKey(cfg, key, value); !r) return r;
  // Runs only once SetKey has accepted the new address. An emptied field lets the assistant
  // address be built from the new base_url.
  if (key == "base_url" && config::IsDerivedRuzivarBaseURL(cfg.RuzivarBaseURL)) cfg.RuzivarBaseURL.clear();
  return {};
}

}  // namespace config
