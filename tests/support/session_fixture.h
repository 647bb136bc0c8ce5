#pragma once
// Configuration texts for end-to-end tests: a logged-in session whose token
// is stored as the plain JSON bundle (encrypt: false), so no keyring is needed.
#include <string>

namespace testsupport {

struct SessionOptions {
  std::string base_url;
  std::string access_token = "tok";
  std::string expires_at = "9999-12-31T23:59:59Z";
  bool logged_in = true;
  // Further YAML lines appended as they are ("lang: en\ncurrent_region: bj\n").
  std::string extra;
};

std::string SessionConfig(const SessionOptions& o);

// The access token and expiry of the bundle stored in a configuration text
// written with encrypt: false; empty texts when none can be read.
struct StoredToken {
  std::string access_token;
  std::string expires_at;
};
StoredToken ReadStoredToken(const std::string& config_yaml);

}  // namespace testsupport
