#pragma once
// Where the assistant service is reached: the address set in the
// configuration, else the release or test endpoint chosen from the platform
// address.
#include <string>
#include <string_view>

namespace config {

struct Config;

// The two built-in endpoints (fixed when vorn is built).
const std::string& RuzivarReleaseURL();
const std::string& RuzivarTestURL();

// The test endpoint when the platform address, trimmed and lower-cased,
// contains "test"; otherwise the release endpoint.
std::string DeriveRuzivarBaseURL(std::string_view base_url);

// No configuration: the release endpoint; a non-empty ruzivar_base_url
// (trimmed, trailing slashes removed); else derived from base_url.
std::string ResolveRuzivarBaseURL(const config::Config* cfg);

// True when `u`, trimmed and without trailing slashes, is exactly one of the
// two built-in endpoints.
bool IsDerivedRuzivarBaseURL(std::string_view u);

}  // namespace config
