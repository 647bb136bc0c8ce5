#include "config/config_keys.h"

#include <algorithm>

#include "output/format.h"
#include "text/text_util.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;
constexpr std::string_view kToolPrefix = "tools.";

std::string UnknownTool(std::string_view name) {
  return "unknown tool name: " + std::string(name) + " (valid: ossutil, tosutil, obsutil, aws)";
}

bool IsValidTool(std::string_view name) {
  const auto& names = ValidToolNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

const std::vector<KeyInfo>& Keys() {
  static const std::vector<KeyInfo> keys = {
      {"version", KeyKind::Int},
      {"base_url", KeyKind::Text},
      {"client_app", KeyKind::Text},
      {"lang", KeyKind::Text},
      {"default_output", KeyKind::Text},
      {"history_max", KeyKind::Int},
      {"history_enabled", KeyKind::Bool},
      {"current_user", KeyKind::Text},
      {"current_region", KeyKind::Text},
      {"available_regions", KeyKind::List},
      {"current_project", KeyKind::Text},
      {"data_cwd", KeyKind::Text},
      {"data_work_path", KeyKind::Text},
      {"share_personal_path", KeyKind::Text},
      {"vorn_work_user_path", KeyKind::Text},
      {"username", KeyKind::Text},
      {"token", KeyKind::Text},
      {"token_expires_at", KeyKind::OptionalText},
      {"login_time", KeyKind::Text},
      {"timeout", KeyKind::Int},
      {"encrypt", KeyKind::Bool},
      {"language", KeyKind::Text},
      {"user_id", KeyKind::Text},
      {"ruzivar_base_url", KeyKind::Text},
      {"terminal_url", KeyKind::Text},
      {"terminal_token", KeyKind::Text},
      {"terminal_task_id", KeyKind::Text},
      {"terminal_workspace_id", KeyKind::Text},
      {"terminal_workspace_status", KeyKind::Text},
      {"tools", KeyKind::Map},
  };
  return keys;
}

bool IsRecordKey(std::string_view key) {
  for (const auto& k : Keys())
    if (k.name == key) return true;
  return false;
}

KeyKind KindOfKey(std::string_view key) {
  for (const auto& k : Keys())
    if (k.name == key) return k.kind;
  return KeyKind::Text;
}

std::int64_t* IntField(Config& c, std::string_view key) {
  if (key == "version") return &c.Version;
  if (key == "history_max") return &c.HistoryMax;
  if (key == "timeout") return &c.Timeout;
  return nullptr;
}

bool* BoolField(Config& c, std::string_view key) {
  if (key == "history_enabled") return &c.HistoryEnabled;
  if (key == "encrypt") return &c.Encrypt;
  return nullptr;
}

std::string* TextField(Config& c, std::string_view key) {
  std::pair<std::string_view, std::string*> fields[] = {
      {"base_url", &c.BaseURL},
      {"client_app", &c.ClientApp},
      {"lang", &c.Lang},
      {"default_output", &c.DefaultOutput},
      {"current_user", &c.CurrentUser},
      {"current_region", &c.CurrentRegion},
      {"current_project", &c.CurrentProject},
      {"data_cwd", &c.DataCwd},
      {"data_work_path", &c.DataWorkPath},
      {"share_personal_path", &c.SharePersonalPath},
      {"vorn_work_user_path", &c.VornWorkUserPath},
      {"username", &c.Username},
      {"token", &c.Token},
      {"login_time", &c.LoginTime},
      {"language", &c.Language},
      {"user_id", &c.UserID},
      {"ruzivar_base_url", &c.RuzivarBaseURL},
      {"terminal_url", &c.TerminalURL},
      {"terminal_token", &c.TerminalToken},
      {"terminal_task_id", &c.TerminalTaskID},
      {"terminal_workspace_id", &c.TerminalWorkspaceID},
      {"terminal_workspace_status", &c.TerminalWorkspaceStatus},
  };
  for (auto& [name, field] : fields)
    if (name == key) return field;
  return nullptr;
}

const std::vector<std::string>& ValidToolNames() {
  static const std::vector<std::string> names = {"ossutil", "tosutil", "obsutil", "aws"};
  return names;
}

std::optional<bool> ParseSwitch(std::string_view value) {
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

tl::expected<jsonv::Value, std::string> GetKey(const Config& cfg, std::string_view key) {
  if (key.starts_with(kToolPrefix)) {
    std::string_view name = key.substr(kToolPrefix.size());
    if (!IsValidTool(name)) return Unexpected(UnknownTool(name));
    auto it = cfg.Tools.find(std::string(name));
    return jsonv::Value(it == cfg.Tools.end() ? std::string() : it->second);
  }
  if (key == "language") return jsonv::Value(cfg.Language.empty() ? cfg.Lang : cfg.Language);
  if (key == "token_expires_at") return cfg.TokenExpiresAt ? jsonv::Value(*cfg.TokenExpiresAt) : jsonv::Value();
  if (key == "available_regions") {
    jsonv::Array items;
    for (const auto& r : cfg.AvailableRegions) items.emplace_back(r);
    return jsonv::Value(std::move(items));
  }
  // Keys that only the file itself sets are not offered by name.
  if (key == "tools" || key == "data_work_path" || key == "share_personal_path" || key == "vorn_work_user_path")
    return Unexpected("unknown config key: " + std::string(key));
  Config& c = const_cast<Config&>(cfg);  // the accessors only hand out the address
  if (auto* i = IntField(c, key)) return jsonv::Value(static_cast<long long>(*i));
  if (auto* b = BoolField(c, key)) return jsonv::Value(*b);
  if (auto* t = TextField(c, key)) return jsonv::Value(*t);
  return Unexpected("unknown config key: " + std::string(key));
}

tl::expected<void, std::string> SetKey(Config& cfg, std::string_view key, std::string_view value) {
  const std::string k(key);
  if (key.starts_with(kToolPrefix)) {
    std::string name(key.substr(kToolPrefix.size()));
    if (!IsValidTool(name)) return Unexpected(UnknownTool(name));
    std::string_view path = text::TrimSpace(value);
    if (path.empty()) cfg.Tools.erase(name);
    else cfg.Tools[name] = std::string(path);
    return {};
  }
  if (key == "lang" || key == "language") {
    if (value != "zh" && value != "en") return Unexpected(k + " must be zh or en");
    cfg.Lang = cfg.Language = std::string(value);
    return {};
  }
  if (key == "token" || key == "login_time" || key == "token_expires_at")
    return Unexpected(k + " is managed by 'vorn auth login/logout'");
  if (key == "username" || key == "current_user")
    return Unexpected(k + " is managed by 'vorn auth login'; use auth login to set it");
  if (key == "version") return Unexpected("version is read-only");
  if (key == "encrypt" || key == "history_enabled") {
    auto b = ParseSwitch(value);
    if (!b) return Unexpected(k + " must be true or false");
    *BoolField(cfg, key) = *b;
    return {};
  }
  if (key == "timeout") {
    auto v = text::ParseLeadingInt(value);
    if (!v || *v <= 0) return Unexpected("timeout must be a positive integer");
    cfg.Timeout = *v;
    return {};
  }
  if (key == "history_max") {
    auto v = text::ParseLeadingInt(value);
    if (!v) return Unexpected("history_max must be an integer");
    cfg.HistoryMax = *v;
    return {};
  }
  if (key == "default_output") {
    if (output::ParseFormat(value) == output::Format::Other)
      return Unexpected("default_output must be table, json, or ndjson");
    cfg.DefaultOutput = std::string(value);
    return {};
  }
  static constexpr std::string_view kFreeTexts[] = {
      "base_url",     "client_app",     "user_id",          "current_region",        "current_project",         "data_cwd",
      "ruzivar_base_url", "terminal_url", "terminal_token", "terminal_task_id", "terminal_workspace_id", "terminal_workspace_status"};
  for (auto name : kFreeTexts)
    if (name == key) {
      *TextField(cfg, key) = std::string(value);
      return {};
    }
  return Unexpected("unknown config key: " + k);
}

}  // namespace config
