#pragma once
// The configuration keys by name: the order they are written in, their kinds,
// and reading or changing one key from text (what `vorn config get/set` use).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "config/config.h"
#include "jsonv/value.h"

namespace config {

enum class KeyKind { Int, Bool, Text, OptionalText, List, Map };

struct KeyInfo {
  std::string_view name;
  KeyKind kind;
};

// Every key of the record in record order, `language` included (Save leaves it out).
const std::vector<KeyInfo>& Keys();
bool IsRecordKey(std::string_view key);
// Kind of a record key; Text for a name that is no record key.
KeyKind KindOfKey(std::string_view key);

// The field behind a key of that kind, or nullptr for any other name.
std::int64_t* IntField(Config& cfg, std::string_view key);
bool* BoolField(Config& cfg, std::string_view key);
std::string* TextField(Config& cfg, std::string_view key);

// Tool names accepted after "tools.": ossutil, tosutil, obsutil, aws.
const std::vector<std::string>& ValidToolNames();

// The stored value of a key (exact, case-sensitive names): integers, booleans,
// texts, the list of regions, null for an absent token_expires_at; `language`
// falls back to `lang` when empty; "tools.<name>" gives the tool's path or "".
// Values are raw: masking secrets and normalising times is the caller's part.
// Errors: "unknown config key: %s", "unknown tool name: %s (valid: ...)".
tl::expected<jsonv::Value, std::string> GetKey(const Config& cfg, std::string_view key);

// Validates and stores one value in memory (nothing is saved):
//   lang/language "zh" or "en" (sets both); timeout a positive integer and
//   history_max any integer, read from the start of the text ("15s" is 15);
//   history_enabled and encrypt "true"/"1"/"false"/"0"; default_output
//   table/json/ndjson; the free texts (client_app, base_url, user_id,
//   current_region, current_project, data_cwd, ruzivar_base_url, terminal_*);
//   "tools.<name>" trimmed, an empty value removing the entry. Refused:
//   token, login_time, token_expires_at, username, current_user, version and
//   every other name, with the messages users see.
// Not done here: re-encoding the stored token when `encrypt` changes and
// clearing a derived ruzivar_base_url when `base_url` changes; the command
// does those around this call.
tl::expected<void, std::string> SetKey(Config& cfg, std::string_view key, std::string_view value);

// "true"/"1" and "false"/"0", exactly; none for anything else.
std::optional<bool> ParseSwitch(std::string_view value);

}  // namespace config
