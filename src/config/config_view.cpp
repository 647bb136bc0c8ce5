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

}  // namespace

std::string MaskConfigToken(std::string_view token) {
  std::string_view t = text::TrimSpace(token);
  if (t.empty()) return {};
  if (t.starts_with(kEncryptedTokenPrefix)) return std::string(kEncryptedTokenPrefix) + "***";
  return "***";
}

std::string MaskConfigSecret(std::string_view secret) {
  std::string_view t = text::TrimSpace(secret);
  if (t.empty()) return {};
  if (t.size() > 8) return std::string(t.substr(0, 4)) + "..." + std::string(t.substr(t.size() - 4));
  return "***";
}

std::optional<std::string> TokenExpiresAtForShow(const Config* cfg) {
  if (cfg == nullptr || !cfg->TokenExpiresAt) return std::nullopt;
  std::string_view t = text::TrimSpace(*cfg->TokenExpiresAt);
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
  jsonv::Array regions;
  for (const auto& r : cfg.AvailableRegions) regions.emplace_back(r);
  m.set("version", jsonv::Value(static_cast<long long>(cfg.Version)));
  m.set("base_url", cfg.BaseURL);
  m.set("client_app", cfg.ClientApp);
  m.set("lang", cfg.Lang);
  m.set("default_output", cfg.DefaultOutput);
  m.set("history_max", jsonv::Value(static_cast<long long>(cfg.HistoryMax)));
  m.set("history_enabled", cfg.HistoryEnabled);
  m.set("username", cfg.Username);
  m.set("current_user", cfg.CurrentUser);
  m.set("user_id", cfg.UserID);
  m.set("current_region", cfg.CurrentRegion);
  m.set("available_regions", jsonv::Value(std::move(regions)));
  m.set("current_project", cfg.CurrentProject);
  m.set("data_cwd", cfg.DataCwd);
  m.set("login_time", NormalizeLoginTime(cfg.LoginTime));
  m.set("token_expires_at", OptionalText(TokenExpiresAtForShow(&cfg)));
  m.set("timeout", jsonv::Value(static_cast<long long>(cfg.Timeout)));
  m.set("encrypt", cfg.Encrypt);
  m.set("token", MaskConfigToken(cfg.Token));
  m.set("ruzivar_base_url", config::ResolveRuzivarBaseURL(&cfg));
  m.set("terminal_url", cfg.TerminalURL);
  m.set("terminal_token", MaskConfigSecret(cfg.TerminalToken));
  m.set("terminal_task_id", cfg.TerminalTaskID);
  m.set("terminal_workspace_id", cfg.TerminalWorkspaceID);
  m.set("terminal_workspace_status", cfg.TerminalWorkspaceStatus);
  m.set("token_status", TokenStatus(tokens));
  return jsonv::Value(std::move(m));
}

tl::expected<jsonv::Value, std::string> GetConfigValue(const Config& cfg, std::string_view key) {
  if (key == "login_time") return jsonv::Value(NormalizeLoginTime(cfg.LoginTime));
  if (key == "token_expires_at") return OptionalText(TokenExpiresAtForShow(&cfg));
  if (key == "token") return jsonv::Value(MaskConfigToken(cfg.Token));
  if (key == "terminal_token") return jsonv::Value(cfg.TerminalToken.empty() ? std::string() : std::string("***"));
  return GetKey(cfg, key);
}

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
    cfg.Encrypt = *want;
    return {};
  }
  if (auto r = SetKey(cfg, key, value); !r) return r;
  if (key == "base_url" && config::IsDerivedRuzivarBaseURL(cfg.RuzivarBaseURL)) cfg.RuzivarBaseURL.clear();
  return {};
}

}  // namespace config
