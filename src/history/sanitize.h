#pragma once
// Keeping secrets out of the history: masking the values of sensitive flags
// in a recorded command line, secret keys inside a --json value, and telling
// which commands never keep their output.
#include <string>
#include <string_view>

namespace history {

inline constexpr std::string_view kMask = "****";

// Whether "--name" (any case) is a flag whose value is a secret: --token,
// --password, --passwd, --secret, --api-key, --access-key, --refresh-token.
bool IsSensitiveFlag(std::string_view dashed_name);

// The command line with the values of sensitive flags replaced by "****":
// "--token X" -> "--token ****" (the next token is masked whatever it starts
// with: the parser takes it as the flag's value), "--API-KEY=X" ->
// "--api-key=****". Tokens are re-joined with single spaces; an empty or
// all-blank line comes back unchanged.
std::string SanitizeCommand(std::string_view command);

// Whether the command line belongs to "auth login" or "auth logout"
// (case-insensitive, with or without the leading "vorn").
bool IsSensitiveCommand(std::string_view command);

// Whether a JSON member name names a secret (token, password, passwd,
// secret, api_key, access_key, refresh_token, pat; any case, "-" or "_").
bool IsSecretJSONKey(std::string_view key);

// A --json value with the values of secret keys, at any depth, replaced by
// "****"; JSON without such keys comes back unchanged, and so do the names
// of the other sources ("-", "@file") and the empty text. Any other text
// that is not JSON may be JSON with a slip in it ('{"token":"x",}') and
// comes back as "****" whole.
std::string MaskJSONSecrets(std::string_view text);

}  // namespace history
