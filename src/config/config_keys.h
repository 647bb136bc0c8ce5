#pragma once
// The configuration keys by name: the order they are written in, their kinds,
// and reading or changing one key from text (what `vorn config get/set` use).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "config/config.h"
#include "jsonv/value.h"

namespace config {

// The kind of a key's value, in the order of the alternatives of `Field`.
enum class KeyKind { Int, Bool, Text, OptionalText, List, Map };

// The member of the record that holds a key.
using Field = std::variant<std::int64_t Config::*, bool Config::*, std::string Config::*,
                           std::optional<std::string> Config::*, std::vector<std::string> Config::*,
                           std::map<std::string, std::string> Config::*>;

// What `vorn config set` does with a key.
enum class SetRule {
  Refused,        // "unknown config key: %s"
  Free,           // any text
  Language,       // "zh" or "en", setting lang and language together
  Switch,         // ParseSwitch
  PositiveInt,    // an integer above 0, read from the start of the text
  Int,            // any integer, read the same way
  OutputFormat,   // table, json or ndjson
  ByLoginLogout,  // "%s is managed by 'vorn auth login/logout'"
  ByLogin,        // "%s is managed by 'vorn auth login'; use auth login to set it"
  ReadOnly,       // "%s is read-only"
};

// How `vorn config show` and `vorn config get` present a key's value.
enum class Shown {
  Hidden,        // show: left out; get: not offered by name
  Plain,         // the stored value
  LocalTime,     // a login time in local form
  Expiry,        // the token's expiry in local form, or never-expires words
  MaskedToken,   // MaskConfigToken
  MaskedSecret,  // MaskConfigSecret
  Starred,       // "***" when set
  RuzivarBase,   // the assistant address in use (built from base_url when unset)
};

struct KeyInfo {
  std::string_view name;
  Field field;
  bool saved;           // written by Save (language is only read)
  SetRule set;
  Shown show;           // in `config show`
  Shown get;            // by `config get`
  bool in_show_schema;  // listed in the output schema of `config show`

  KeyKind kind() const { return static_cast<KeyKind>(field.index()); }
};

// Every key of the record in record order, which is also the order Save writes.
const std::vector<KeyInfo>& Keys();
// The row of a key (exact name); nullptr for any other name.
const KeyInfo* FindKey(std::string_view key);
bool IsRecordKey(std::string_view key);
// Kind of a record key; Text for a name that is no record key.
KeyKind KindOfKey(std::string_view key);

// The field behind a key of that kind, or nullptr for any other name.
std::int64_t* IntField(Config& cfg, std::string_view key);
bool* BoolField(Config& cfg, std::string_view key);
std::string* TextField(Config& cfg, std::string_view key);

// The stored value of a row as JSON: integers, booleans, texts, the list as a
// list of texts, an absent optional text as null, the map as a map.
jsonv::Value StoredValue(const Config& cfg, const KeyInfo& key);

// Tool names accepted after "tools.": ossutil, tosutil, obsutil, aws.
const std::vector<std::string>& ValidToolNames();

// The stored value of a key (exact, case-sensitive names): integers, booleans,
// texts, the list of regions, null for an absent token_expires_at; `language`
// falls back to `lang` when empty; "tools.<name>" gives the tool's path or "".
// Keys hidden from `config get` are unknown here.
// Values are raw: masking secrets and normalising times is the caller's part.
// Errors: "unknown config key: %s", "unknown tool name: %s (valid: ...)".
tl::expected<jsonv::Value, std::string> GetKey(const Config& cfg, std::string_view key);

// Validates and stores one value in memory (nothing is saved), by the key's
// SetRule ("15s" reads as 15 for the integers); "tools.<name>" trimmed, an
// empty value removing the entry. Refused: every other name, with the
// messages users see.
// Not done here: re-encoding the stored token when `encrypt` changes and
// clearing a derived ruzivar_base_url when `base_url` changes; the command
// does those around this call.
tl::expected<void, std::string> SetKey(Config& cfg, std::string_view key, std::string_view value);

// "true"/"1" and "false"/"0", exactly; none for anything else.
std::optional<bool> ParseSwitch(std::string_view value);

}  // namespace config
