/*
 * Reads and changes single configuration keys by name, driven by one table that ties each key to
 * its member of Config and to the rules for setting and showing it. A lookup finds the row, the
 * row's member pointer reaches the field, and the row's rule decides what a new text must look
 * like. Names starting with "tools." bypass the table and go to the Tools map. Changes touch only
 * the Config passed in, and a refused value leaves it as it was.
 */
#include "config/config_keys.h"

#include <algorithm>
#include <utility>

#include "output/format.h"
#include "text/text_util.h"

namespace config {
namespace {

using Unexpected = tl::unexpected<std::string>;
constexpr std::string_view kToolPrefix = "tools.";

// The list in the message is written out by hand, so it has to change together with
// ValidToolNames.
std::string UnknownTool(std::string_view name) {
  return "unknown tool name: " + std::string(name) + " (valid: ossutil, tosutil, obsutil, aws)";
}

bool IsValidTool(std::string_view name) {
  const auto& names = ValidToolNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The set rule and the member's type in a row must fit, because SetKey relies on it when it
// dereferences the typed lookup: Free and OutputFormat need a std::string, Switch a bool, Int and
// PositiveInt an integer. The table is built once and never changed, so pointers from FindKey stay
// valid while it lives.
const std::vector<KeyInfo>& Keys() {
  using S = SetRule;
  using V = Shown;
  static const std::vector<KeyInfo> keys = {
      // name, field, saved, config set, config show, config get, in the show schema
      {"version", &Config::Version, true, S::ReadOnly, V::Plain, V::Plain, false},
      {"base_url", &Config::BaseURL, true, S::Free, V::Plain, V::Plain, true},
      {"client_app", &Config::ClientApp, true, S::Free, V::Plain, V::Plain, true},
      {"lang", &Config::Lang, true, S::Language, V::Plain, V::Plain, true},
      {"default_output", &Config::DefaultOutput, true, S::OutputFormat, V::Plain, V::Plain, true},
      {"history_max", &Config::HistoryMax, true, S::Int, V::Plain, V::Plain, true},
      {"history_enabled", &Config::HistoryEnabled, true, S::Switch, V::Plain, V::Plain, true},
      {"current_user", &Config::CurrentUser, true, S::ByLogin, V::Plain, V::Plain, true},
      {"current_region", &Config::CurrentRegion, true, S::Free, V::Plain, V::Plain, true},
      {"available_regions", &Config::AvailableRegions, true, S::Refused, V::Plain, V::Plain, false},
      {"current_project", &Config::CurrentProject, true, S::Free, V::Plain, V::Plain, true},
      {"data_cwd", &Config::DataCwd, true, S::Free, V::Plain, V::Plain, true},
      {"data_work_path", &Config::DataWorkPath, true, S::Refused, V::Hidden, V::Hidden, false},
      {"share_personal_path", &Config::SharePersonalPath, true, S::Refused, V::Hidden, V::Hidden, false},
      {"vorn_work_user_path", &Config::VornWorkUserPath, true, S::Refused, V::Hidden, V::Hidden, false},
      {"username", &Config::Username, true, S::ByLogin, V::Plain, V::Plain, false},
      {"token", &Config::Token, true, S::ByLoginLogout, V::MaskedToken, V::MaskedToken, false},
      {"token_expires_at", &Config::TokenExpiresAt, true, S::ByLoginLogout, V::Expiry, V::Expiry, false},
      {"login_time", &Config::LoginTime, true, S::ByLoginLogout, V::LocalTime, V::LocalTime, false},
      {"timeout", &Config::Timeout, true, S::PositiveInt, V::Plain, V::Plain, false},
      {"encrypt", &Config::Encrypt, true, S::Switch, V::Plain, V::Plain, false},
      {"language", &Config::Language, false, S::Language, V::Hidden, V::Plain, false},
      {"user_id", &Config::UserID, true, S::Free, V::Plain, V::Plain, false},
      {"ruzivar_base_url", &Config::RuzivarBaseURL, true, S::Free, V::RuzivarBase, V::Plain, false},
      {"terminal_url", &Config::TerminalURL, true, S::Free, V::Plain, V::Plain, false},
      {"terminal_token", &Config::TerminalToken, true, S::Free, V::MaskedSecret, V::Starred, false},
      {"terminal_task_id", &Config::TerminalTaskID, true, S::Free, V::Plain, V::Plain, false},
      {"terminal_workspace_id", &Config::TerminalWorkspaceID, true, S::Free, V::Plain, V::Plain, false},
      {"terminal_workspace_status", &Config::TerminalWorkspaceStatus, true, S::Free, V::Plain, V::Plain, false},
      {"tools", &Config::Tools, true, S::Refused, V::Hidden, V::Hidden, false},
  };
  return keys;
}

const KeyInfo* FindKey(std::string_view key) {
  for (const auto& k : Keys())
    if (k.name == key) return &k;
  return nullptr;
}

bool IsRecordKey(std::string_view key) { return FindKey(key) != nullptr; }

KeyKind KindOfKey(std::string_view key) {
  const KeyInfo* k = FindKey(key);
  return k != nullptr ? k->kind() : KeyKind::Text;
}

std::int64_t* IntField(Config& c, std::string_view key) {
  const KeyInfo* k = FindKey(key);
  auto* field = k != nullptr ? std::get_if<std::int64_t Config::*>(&k->field) : nullptr;
  return field != nullptr ? &(c.**field) : nullptr;
}

bool* BoolField(Config& c, std::string_view key) {
  const KeyInfo* k = FindKey(key);
  auto* field = k != nullptr ? std::get_if<bool Config::*>(&k->field) : nullptr;
  return field != nullptr ? &(c.**field) : nullptr;
}

// Plain texts only: token_expires_at is an optional text, so it gives nullptr here.
std::string* TextField(Config& c, std::string_view key) {
  const KeyInfo* k = FindKey(key);
  auto* field = k != nullptr ? std::get_if<std::string Config::*>(&k->field) : nullptr;
  return field != nullptr ? &(c.**field) : nullptr;
}

// std::visit picks the overload by the member's type, so a new alternative in Field needs an
// overload here before this compiles.
jsonv::Value StoredValue(const Config& cfg, const KeyInfo& key) {
  struct Visit {
    const Config& c;
    jsonv::Value operator()(std::int64_t Config::*f) const { return jsonv::Value(static_cast<long long>(c.*f)); }
    jsonv::Value operator()(bool Config::*f) const { return jsonv::Value(c.*f); }
    jsonv::Value operator()(std::string Config::*f) const { return jsonv::Value(c.*f); }
    jsonv::Value operator()(std::optional<std::string> Config::*f) const {
      // Null keeps an absent expiry apart from one stored as an empty text.
      return c.*f ? jsonv::Value(*(c.*f)) : jsonv::Value();
    }
    jsonv::Value operator()(std::vector<std::string> Config::*f) const {
      jsonv::Array items;
      for (const auto& item : c.*f) items.emplace_back(item);
      return jsonv::Value(std::move(items));
    }
    jsonv::Value operator()(std::map<std::string, std::string> Config::*f) const {
      jsonv::Object m = jsonv::Object::Map();
      for (const auto& [name, value] : c.*f) m.set(name, value);
      return jsonv::Value(std::move(m));
    }
  };
  return std::visit(Visit{cfg}, key.field);
}

const std::vector<std::string>& ValidToolNames() {
  static const std::vector<std::string> names = {"ossutil", "tosutil", "obsutil", "aws"};
  return names;
}

// Nothing is trimmed or case-folded, so "True" and " 1" give none, which callers must keep apart
// from a parsed false.
std::optional<bool> ParseSwitch(std::string_view value) {
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  return std::nullopt;
}

// Tool names are handled first because the table holds only the bare "tools" row, which is hidden
// and so unknown here. A valid tool without an entry gives an empty text, not an error.
tl::expected<jsonv::Value, std::string> GetKey(const Config& cfg, std::string_view key) {
  if (key.starts_with(kToolPrefix)) {
    std::string_view name = key.substr(kToolPrefix.size());
    if (!IsValidTool(name)) return Unexpected(UnknownTool(name));
    auto it = cfg.Tools.find(std::string(name));
    return jsonv::Value(it == cfg.Tools.end() ? std::string() : it->second);
  }
  const KeyInfo* k = FindKey(key);
  // Keys that only the file itself sets are not offered by name.
  if (k == nullptr || k->get == Shown::Hidden) return Unexpected("unknown config key: " + std::string(key));
  if (key == "language") return jsonv::Value(cfg.Language.empty() ? cfg.Lang : cfg.Language);
  return StoredValue(cfg, *k);
}

tl::expected<void, std::string> SetKey(Config& cfg, std::string_view key, std::string_view value) {
  const std::string k(key);
  if (key.starts_with(kToolPrefix)) {
    std::string name(key.substr(kToolPrefix.size()));
    if (!IsValidTool(name)) return Unexpected(UnknownTool(name));
    std::string_view path = text::TrimSpace(value);
    // A path of blanks is trimmed to nothing and so removes the entry; erasing a missing one does
    // nothing.
    if (path.empty()) cfg.Tools.erase(name);
    else cfg.Tools[name] = std::string(path);
    return {};
  }
  const KeyInfo* info = FindKey(key);
  // A name without a row is treated as Refused, and that case breaks out to the final return, so
  // refused keys and unknown names get the same message.
  switch (info != nullptr ? info->set : SetRule::Refused) {
    case SetRule::Refused:
      break;
    case SetRule::Free:
      *TextField(cfg, key) = std::string(value);
      return {};
    case SetRule::Language:
      if (value != "zh" && value != "en") return Unexpected(k + " must be zh or en");
      // Both fields change whichever key was named: GetKey prefers Language, so changing Lang
      // alone would leave the old answer there, and `language` is not saved, so Lang carries the
      // choice to the file.
      cfg.Lang = cfg.Language = std::string(value);
      return {};
    case SetRule::Switch: {
      auto b = ParseSwitch(value);
      if (!b) return Unexpected(k + " must be true or false");
      *BoolField(cfg, key) = *b;
      return {};
    }
    case SetRule::PositiveInt: {
      auto v = text::ParseLeadingInt(value);
      // The sign test comes after the parse, so "0" is refused with the same message as a text
      // that gives no number.
      if (!v || *v <= 0) return Unexpected(k + " must be a positive integer");
      *IntField(cfg, key) = *v;
      return {};
    }
    case SetRule::Int: {
      auto v = text::ParseLeadingInt(value);
      // There is no lower bound here, so history_max accepts 0.
      if (!v) return Unexpected(k + " must be an integer");
      *IntField(cfg, key) = *v;
      return {};
    }
    case SetRule::OutputFormat:
      if (output::ParseFormat(value) == output::Format::Other) return Unexpected(k + " must be table, json, or ndjson");
      *TextField(cfg, key) = std::string(value);
      return {};
    case SetRule::ByLoginLogout:
      return Unexpected(k + " is managed by 'vorn auth login/logout'");
    case SetRule::ByLogin:
      return Unexpected(k + " is managed by 'vorn auth login'; use auth login to set it");
    case SetRule::ReadOnly:
      return Unexpected(k + " is read-only");
  }
  return Unexpected("unknown config key: " + k);
}

}  // namespace config
