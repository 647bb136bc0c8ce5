#pragma once
// The login's token bundle, stored (encrypted or as JSON) in Config::Token.

#include <chrono>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace config {

// Expiry stored for a personal access token: shown as never expiring.
inline constexpr std::string_view kNeverExpires = "9999-12-31T23:59:59Z";

struct TokenBundle {
  std::string AccessToken;   // access_token
  std::string RefreshToken;  // refresh_token (left out of the JSON when empty)
  std::string ExpiresAt;     // expires_at: RFC 3339 or local "YYYY-MM-DD HH:MM:SS"; empty = not given

  // True when the expiry is empty or unreadable, or lies less than 5 minutes ahead of `now`.
  bool IsExpired(std::chrono::system_clock::time_point now = std::chrono::system_clock::now()) const;

  bool operator==(const TokenBundle&) const = default;
};

// Microsecond precision, so the far expiry of a personal access token (year 9999) fits.
using ExpiryTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// Trims blanks, then reads RFC 3339 (fraction allowed), else local time
// YYYY-MM-DD HH:MM:SS; else "unparseable expiry time: %q".
tl::expected<ExpiryTime, std::string> ParseExpiryTime(std::string_view text);

// Compact JSON in field order: {"access_token":..,["refresh_token":..,]"expires_at":..}.
std::string BundleToJSON(const TokenBundle& b);
// Decodes a bundle's JSON: unknown members ignored, member names matched
// without regard to case, a member of the wrong type is an error.
tl::expected<TokenBundle, std::string> BundleFromJSON(std::string_view text);

}  // namespace config
