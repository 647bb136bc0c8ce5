#pragma once
// The configuration of a signed-in user, for unit and end-to-end tests alike:
// the token is stored as the plain JSON bundle (encrypt: false), so no keyring
// is needed.
#include <filesystem>
#include <string>

namespace testsupport {

struct SessionOptions {
  std::string base_url{};  // no base_url line when empty
  std::string access_token = "tok";
  std::string expires_at = "9999-12-31T23:59:59Z";
  bool logged_in = true;
  // Further YAML lines appended as they are ("lang: en\ncurrent_region: bj\n").
  std::string extra{};
};

// The configuration text.
std::string SessionConfig(const SessionOptions& o);

// Writes `yaml` as <home>/.vorn/config.yaml, 0600 in a 0700 folder, as vorn
// itself leaves it.
void WriteConfigFile(const std::filesystem::path& home, const std::string& yaml);

// The access token and expiry of the bundle stored in a configuration text
// written with encrypt: false; empty texts when none can be read.
struct StoredToken {
  std::string access_token;
  std::string expires_at;
};
StoredToken ReadStoredToken(const std::string& config_yaml);

}  // namespace testsupport
