/*
 * Builds the in-memory Config from config.yaml and the environment, in two passes. The first walks
 * the YAML root and keeps what each known key holds as a Raw entry under its lower-cased name; the
 * second looks up each key's kind and converts the entry into its field. Empty values that must
 * not stand are then filled in, and the registered migration hook runs on the finished record. Any
 * read, shape or conversion problem ends the load with an error text instead of a partly filled
 * record.
 */
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "config/config.h"
#include "config/config_keys.h"
#include "platform/local_files.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace config {
namespace {

// Guards g_migration, which SetLegacyTokenMigration writes and Load copies.
std::mutex g_migration_mu;
LegacyTokenMigration g_migration;

// Changes only the bytes a to z, whatever the locale, so a variable name built from a key is the
// same on every system.
std::string UpperASCII(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A non-empty environment variable.
std::optional<std::string> Env(const std::string& name) {
  // Unset and empty are treated alike, so an empty variable can't blank out a value from the file.
  const char* v = std::getenv(name.c_str());
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

// What a key holds after the file and the environment, before conversion.
struct Raw {
  // The collecting pass fills exactly one of scalar and list. The conversion relies on that: once
  // a list is ruled out it reads scalar without a check.
  std::optional<std::string> scalar;          // a text (file scalar or variable)
  std::optional<std::vector<std::string>> list;  // a sequence from the file
  bool from_env = false;
};

using Unexpected = tl::unexpected<std::string>;

// Whole integers are tried first, so large values keep full precision; only other spellings go
// through a double. "30.0" gives 30 and "1e3" gives 1000, while "30.5" fails the trunc test and
// "30x" leaves text unread, and both become errors.
tl::expected<std::int64_t, std::string> ToInt(const std::string& key, const std::string& text) {
  std::string_view t = text::TrimSpace(text);
  if (auto v = text::ParseWholeInt(t)) return *v;
  // A floating number without fraction (for example 30.0) still fits an integer key.
  char* end = nullptr;
  std::string s(t);
  // strtod sets errno on overflow but doesn't reset it on success, so a stale value would reject a
  // good number.
  errno = 0;
  double d = std::strtod(s.c_str(), &end);
  // The range test comes before any conversion: casting an out-of-range double is undefined.
  if (!s.empty() && end == s.c_str() + s.size() && errno == 0 && d >= -9.2e18 && d <= 9.2e18 && std::trunc(d) == d)
    return static_cast<std::int64_t>(d);
  return Unexpected("'" + key + "' cannot parse \"" + text::CapQuoted(text) + "\" as an integer");
}

// With yaml_words the words yes, on, y, no, off and n count too, in any letter case. Load asks for
// them only for values from the file; the same word in a variable is an error unless ParseBoolWord
// takes it.
tl::expected<bool, std::string> ToBool(const std::string& key, const std::string& text, bool yaml_words) {
  if (auto b = text::ParseBoolWord(text)) return *b;
  if (yaml_words) {
    std::string l = text::LowerASCII(text);
    if (l == "yes" || l == "on" || l == "y") return true;
    if (l == "no" || l == "off" || l == "n") return false;
  }
  return Unexpected("'" + key + "' cannot parse \"" + text::CapQuoted(text) + "\" as a boolean");
}

std::string StrError(int err) { return std::strerror(err); }

// Reads the file into a map of lower-cased keys; a missing file gives an empty
// map. Only a regular file of at most 16 MiB is read: a FIFO, a device or an
// endless file there is an error, not a hang.
tl::expected<YAML::Node, std::string> ReadFile(const std::string& path) {
  auto read = platform::ReadRegularFile(path);
  if (!read) {
    const platform::InputError& e = read.error();
    // ENOTDIR means a part of the path is not a folder, so the file can't exist either; other
    // failures, such as denied access, are reported.
    if (e.kind == platform::InputError::Kind::Open && (e.sys_errno == ENOENT || e.sys_errno == ENOTDIR))
      return YAML::Node(YAML::NodeType::Map);
    return Unexpected(e.Text(path, StrError));
  }
  const std::string& text = *read;
  try {
    YAML::Node root = YAML::Load(text);
    // An empty file, or one with only comments, parses as null and counts as no settings.
    if (root.IsNull()) return YAML::Node(YAML::NodeType::Map);
    if (!root.IsMap()) return Unexpected("yaml: the document is not a mapping of keys to values");
    return root;
  } catch (const YAML::Exception& e) {
    return Unexpected(std::string("yaml: ") + e.what());
  }
}

}  // namespace

// Replaces any earlier hook; it affects only loads that copy the hook after this.
void SetLegacyTokenMigration(LegacyTokenMigration migration) {
  std::lock_guard lock(g_migration_mu);
  g_migration = std::move(migration);
}

tl::expected<Config, std::string> Load() {
  Config cfg;
  auto root = ReadFile(ConfigPath());
  if (!root) return Unexpected("config read error: " + root.error());

  // Collect the keys the file holds (names compared without regard to case).
  std::map<std::string, Raw> raw;
  std::map<std::string, std::string> tools;
  // Tells a tools map in the file, even an empty one, from none at all: only the former replaces
  // cfg.Tools below.
  bool has_tools = false;
  try {
    for (const auto& kv : *root) {
      if (!kv.first.IsScalar()) continue;
      // Two spellings of one key, such as "Lang" and "lang", share one entry, and the one visited
      // later wins.
      std::string key = text::LowerASCII(kv.first.Scalar());
      const YAML::Node& v = kv.second;
      if (key == "tools") {
        if (v.IsNull()) continue;
        if (!v.IsMap()) return Unexpected("config unmarshal error: 'tools' expected a map");
        has_tools = true;
        for (const auto& t : v) {
          if (!t.first.IsScalar() || !(t.second.IsScalar() || t.second.IsNull()))
            return Unexpected("config unmarshal error: 'tools' entries must be texts");
          std::string name = text::LowerASCII(t.first.Scalar());
          std::string path = t.second.IsNull() ? "" : t.second.Scalar();
          // The variable name keeps the dot: a tool "abc" is looked up as VORN_TOOLS.ABC. Only
          // tools named in the file get this lookup.
          if (auto e = Env("VORN_TOOLS." + UpperASCII(name))) path = *e;
          tools[name] = path;
        }
        continue;
      }
      // Unknown keys are passed over, so they don't make the load fail.
      if (!IsRecordKey(key)) continue;
      // This comes before the variable lookup, so a key left null in the file ignores its variable
      // as well.
      if (v.IsNull()) continue;  // "key:" or "key: ~" keeps the default
      Raw r;
      if (v.IsScalar()) {
        r.scalar = v.Scalar();
      } else if (v.IsSequence()) {
        std::vector<std::string> items;
        for (const auto& item : v) {
          if (!item.IsScalar() && !item.IsNull())
            return Unexpected("config unmarshal error: '" + key + "' items must be texts");
          items.push_back(item.IsNull() ? "" : item.Scalar());
        }
        r.list = std::move(items);
      } else {
        return Unexpected("config unmarshal error: '" + key + "' expected a single value, not a map");
      }
      // A variable overrides only a key that the file holds with a value: VORN_LANG has no effect
      // unless the file sets lang. It also replaces a list, which is dropped so that the entry
      // keeps a single form.
      if (auto e = Env("VORN_" + UpperASCII(key))) {
        r.scalar = *e;
        r.list.reset();
        r.from_env = true;
      }
      raw[key] = std::move(r);
    }
  } catch (const YAML::Exception& e) {
    return Unexpected(std::string("config read error: yaml: ") + e.what());
  }
  // The exception to that rule: this variable counts even when the file lacks the key or doesn't
  // exist.
  if (auto e = Env("VORN_WORK_USER_PATH")) raw["vorn_work_user_path"] = Raw{*e, std::nullopt, true};

  // Convert each held key into its field.
  for (const auto& [key, r] : raw) {
    KeyKind kind = KindOfKey(key);
    // Must stay ahead of the switch, whose scalar cases dereference r.scalar.
    if (r.list && kind != KeyKind::List)
      return Unexpected("config unmarshal error: '" + key + "' expected a single value, not a list");
    switch (kind) {
      case KeyKind::Int: {
        auto v = ToInt(key, *r.scalar);
        if (!v) return Unexpected("config unmarshal error: " + v.error());
        *IntField(cfg, key) = *v;
        break;
      }
      case KeyKind::Bool: {
        auto v = ToBool(key, *r.scalar, !r.from_env);
        if (!v) return Unexpected("config unmarshal error: " + v.error());
        *BoolField(cfg, key) = *v;
        break;
      }
      case KeyKind::Text:
        *TextField(cfg, key) = *r.scalar;
        break;
      case KeyKind::OptionalText:
        // Reached only when the key was held, so an empty text is stored as a text and differs
        // from an absent key.
        cfg.TokenExpiresAt = *r.scalar;
        break;
      case KeyKind::List:
        if (r.list) {
          cfg.AvailableRegions = *r.list;
        } else if (r.from_env) {
          cfg.AvailableRegions.clear();
          std::string_view s = *r.scalar;
          // Splits at each comma without trimming: "bj,gz" gives two items and "bj," gives "bj"
          // and "". On the last item comma is npos, and substr cuts the oversized length to what
          // is left.
          for (size_t pos = 0;;) {
            size_t comma = s.find(',', pos);
            cfg.AvailableRegions.emplace_back(s.substr(pos, comma - pos));
            if (comma == std::string_view::npos) break;
            pos = comma + 1;
          }
        } else {
          // A single text in the file is one region, commas included.
          cfg.AvailableRegions = {*r.scalar};
        }
        break;
      case KeyKind::Map:
        break;
    }
  }
  if (has_tools) cfg.Tools = std::move(tools);

  // Restore defaults that an empty value must not disable, then mirror the language.
  if (cfg.BaseURL.empty()) cfg.BaseURL = DefaultBaseURL();
  if (cfg.ClientApp.empty()) cfg.ClientApp = "vorn-cloud-cli";
  // Presence counts here, not content. With only "lang: en" both fields become "en"; with both
  // keys set each keeps its own value. The empty checks follow the copy so that an empty text
  // copied across still ends as "zh".
  const bool has_lang = raw.count("lang") != 0, has_language = raw.count("language") != 0;
  if (has_language && !has_lang) cfg.Lang = cfg.Language;
  else if (has_lang && !has_language) cfg.Language = cfg.Lang;
  if (cfg.Lang.empty()) cfg.Lang = "zh";
  if (cfg.Language.empty()) cfg.Language = "zh";
  if (cfg.DefaultOutput.empty()) cfg.DefaultOutput = "table";
  // Zero stands for unset here and for Timeout; negative numbers pass through unchanged.
  if (cfg.HistoryMax == 0) cfg.HistoryMax = 1000;
  if (cfg.Timeout == 0) cfg.Timeout = 30;
  if (raw.count("encrypt") == 0) cfg.Encrypt = true;

  LegacyTokenMigration migration;
  {
    // The hook is copied under the lock and called after it is released, so a slow hook blocks no
    // one and one that calls SetLegacyTokenMigration can't deadlock.
    std::lock_guard lock(g_migration_mu);
    migration = g_migration;
  }
  if (migration) migration(cfg);
  return cfg;
}

}  // namespace config
