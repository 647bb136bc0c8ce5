#pragma once
// The configuration as `vorn config show/get/set` present and change it:
// masked secrets, the expiry and login times in local form, the token's
// state, and the changes that go with a new value (re-encoding the stored
// token when `encrypt` changes, a fresh assistant address when `base_url`
// changes).
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "config/config.h"
#include "jsonv/value.h"

namespace config {

class TokenStore;

// Trimmed; "" stays ""; the encrypted form gives "aes256gcm:***", any other "***".
std::string MaskConfigToken(std::string_view token);
// Trimmed; "" stays ""; more than 8 bytes: first 4 + "..." + last 4; else "***".
std::string MaskConfigSecret(std::string_view secret);

// None without a record or without token_expires_at; a never-expiring value
// (empty, 9999-12-31T23:59:59Z, any "9999-" year) gives "永不过期" under lang
// zh and "Never expires" otherwise; else the local time (NormalizeLoginTime).
std::optional<std::string> TokenExpiresAtForShow(const Config* cfg);

// "none" (no store, no readable bundle, empty access token), "expired" or "valid".
std::string TokenStatus(TokenStore* tokens);

// The map `config show` prints (26 keys, secrets masked).
jsonv::Value ConfigShowPayload(const Config& cfg, TokenStore* tokens);

// One value as `config get` prints it: GetKey with the token masked, the
// terminal token as "***" when set, the times in local form.
tl::expected<jsonv::Value, std::string> GetConfigValue(const Config& cfg, std::string_view key);

// Stores the bundle again in the form the new `encrypt` setting asks for,
// through a short-lived token store over `cfg`, and sets `encrypt`. Nothing
// happens without a token; a token that can't be read is left as it is
// (only the setting changes, which the caller does). Error: "re-encrypt
// token: <cause>".
tl::expected<void, std::string> ToggleTokenEncryption(Config& cfg, bool want_encrypted);

// SetKey plus what goes with it: `encrypt` re-encodes the token first when
// it changes (its error leaves `encrypt` as it was); `base_url` empties a
// ruzivar_base_url that holds a built-in endpoint. Changes memory only.
tl::expected<void, std::string> SetConfigValue(Config& cfg, std::string_view key, std::string_view value);

}  // namespace config
