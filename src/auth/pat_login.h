#pragma once
// The pure pieces of the personal-access-token login: reading the token's
// expiry out of the login answer, classifying a failed login, masking the
// token for display.
#include <optional>
#include <string>
#include <string_view>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace auth {

// What the login answer says about the token's lifetime.
struct PATExpiry {
  std::string expires_at;  // RFC 3339 or the server's text; "" = never expires
  bool expired = false;    // the answer's `expired` reads as true
};

// The answer's `data` (none, null, non-object or empty: no expiry).
// neverExpire true wins; then `expired` true marks the token expired; then
// the first of expireAt, tokenExpiresAt, expiresAt, expireTime, expire_at,
// token_expires_at that gives a usable value.
PATExpiry ParsePATLoginExpiry(const jsonv::Value* data);

// One expiry value: positive seconds since 1970 become RFC 3339 UTC text;
// texts are trimmed, never-expiring ones give "", the server's plain
// "YYYY-MM-DD HH:MM:SS" (UTC) becomes RFC 3339; anything else gives "".
std::string NormalizeExpiryValue(const jsonv::Value& v);
// "YYYY-MM-DD HH:MM:SS" read as UTC, as RFC 3339; "" for any other text.
std::string ToRFC3339IfPending(std::string_view text);
// Longer than five bytes and ending in [+-]HH:MM.
bool HasTrailingTZOffset(std::string_view text);
// "never", "永不过期" or a text beginning with "9999-" (lower-cased, trimmed).
bool IsNeverExpiresValue(std::string_view text);
// A boolean, a number (non-zero), or one of "", 0, no, false / 1, yes, true.
std::optional<bool> ToBool(const jsonv::Value& v);

// The CLI error 60003 whose details are the two detail messages with the
// given details copied over them.
codes::CliError PatInvalidError(const jsonv::Value& details);
// The error a failed login call or login-information call ends the login with.
codes::Error NormalizePatLoginError(const codes::Error& err);

// The token as the payload shows it: in full with show_secrets; otherwise its
// first 12 bytes and "...hidden" / "...已隐藏", or "hidden" / "已隐藏" alone
// for 12 bytes or fewer.
std::string MaskPAT(std::string_view pat, bool show_secrets, std::string_view lang);

}  // namespace auth
