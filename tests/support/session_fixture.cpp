/*
 * Builds the YAML configuration of a user, writes it with owner-only permissions and reads the
 * stored token back. SessionConfig and ReadStoredToken meet in the bundle's JSON text under the
 * token key.
 */
#include "support/session_fixture.h"

#include <yaml-cpp/yaml.h>

#include <fstream>

#include "config/token_bundle.h"

namespace testsupport {

std::string SessionConfig(const SessionOptions& o) {
  std::string y = o.base_url.empty() ? "" : "base_url: " + o.base_url + "\n";
  y += "encrypt: false\n";
  if (o.logged_in) {
    config::TokenBundle b{o.access_token, "", o.expires_at};
    // Single-quoted YAML: the JSON text holds no single quotes.
    y += "token: '" + config::BundleToJSON(b) + "'\n";
    y += "token_expires_at: '" + o.expires_at + "'\n";
  }
  return y + o.extra;
}

void WriteConfigFile(const std::filesystem::path& home, const std::string& yaml) {
  namespace fs = std::filesystem;
  const fs::path dir = home / ".vorn";
  fs::create_directories(dir);
  // Replacing the bits also narrows a folder that already existed with wider ones.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  // The unnamed stream closes at the end of this statement, so the text is written before the
  // permissions change.
  std::ofstream(dir / "config.yaml", std::ios::binary | std::ios::trunc) << yaml;
  fs::permissions(dir / "config.yaml", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

StoredToken ReadStoredToken(const std::string& config_yaml) {
  StoredToken t;
  try {
    YAML::Node n = YAML::Load(config_yaml);
    if (!n["token"]) return t;
    auto b = config::BundleFromJSON(n["token"].as<std::string>());
    // An undecodable bundle gives the same empty result as a missing token.
    if (!b) return t;
    t.access_token = b->AccessToken;
    t.expires_at = b->ExpiresAt;
  } catch (const YAML::Exception&) {
  }
  return t;
}

}  // namespace testsupport
