#pragma once
// Reading the claims of an access token that is a JSON Web Token. The
// signature is never checked: what the claims say is a hint (which assistant
// user id to ask for), never proof of who the user is.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace auth {

// The payload object of a three-piece token (an empty map for the payload
// null). Errors: "invalid JWT format: expected 3 segments, got %d",
// "invalid JWT payload encoding: ...", "invalid JWT payload JSON: ...".
tl::expected<jsonv::Object, std::string> ExtractJWTClaims(std::string_view token);

// The numeric assistant user id among the claims userId, user_id, id and uid
// (first usable one wins); empty when none qualifies. An error only when the
// claims cannot be read.
tl::expected<std::string, std::string> ExtractRuzivarUserID(std::string_view token);

// s trimmed when it is non-empty, does not begin with "user_" and holds the
// ASCII digits 0-9 alone (leading zeros kept); otherwise "".
std::string NormalizeRuzivarUserID(std::string_view s);

// URL-safe Base64: without padding (padded = false) or with it.
tl::expected<std::string, std::string> DecodeBase64URL(std::string_view in, bool padded);

}  // namespace auth
