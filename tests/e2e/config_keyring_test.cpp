// `vorn config set encrypt true` with a real credential store: the token is
// sealed under the master key the store holds.
#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "config/token_bundle.h"
#include "config/token_crypto.h"
#include "e2e/config_e2e_util.h"
#include "support/keyring_session.h"
#include "support/vorn_process.h"

namespace {

// Turns on token encryption through the vorn program, then undoes the sealing step by step: the
// sealed text comes from the config file, the master key from the credential store through
// secret-tool, and the config library decrypts one with the other. The vorn runs and the lookup
// get the same session bus address, because otherwise they could talk to different stores. The
// helper returns only what the command wrote to stdout, and an empty string when popen fails.
std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

TEST(ConfigKeyring, EncryptSealsTheBundleUnderTheStoredMasterKey) {
  if (!testsupport::KeyringSession::Available() || !testsupport::HaveExecutable("secret-tool")) {
    GTEST_SKIP() << "keyring tools missing";
  }
  std::string error;
  testsupport::KeyringSession* session = testsupport::KeyringSession::Shared(&error);
  ASSERT_TRUE(session) << error;

  testsupport::VornEnv env;
  env.SetEnv("DBUS_SESSION_BUS_ADDRESS", session->bus_address());
  env.WriteConfig(configtest::kPlainTokenConfig);
  auto r = env.Run({"config", "set", "encrypt", "true", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

  // The sealed token, as stored in the file.
  std::string file = env.ReadConfig();
  auto at = file.find("aes256gcm:");
  ASSERT_NE(at, std::string::npos) << file;
  // The sealed text runs from after the prefix to the closing quote or line end. If neither
  // follows, end is npos and substr clamps the length to the end of the file.
  auto end = file.find_first_of("\"'\n", at);
  std::string sealed = file.substr(at + config::kEncryptedTokenPrefix.size(), end - at - config::kEncryptedTokenPrefix.size());

  std::string key_text = Capture("DBUS_SESSION_BUS_ADDRESS='" + session->bus_address() +
                                  "' secret-tool lookup service vorn-cli account aes-master-key");
  auto key_bytes = config::Base64Decode(key_text);
  ASSERT_TRUE(key_bytes) << key_text;
  // The copy below does no bounds check, so the length has to be settled before it.
  ASSERT_EQ(key_bytes->size(), 32u);
  config::MasterKeyBytes key;
  std::copy(key_bytes->begin(), key_bytes->end(), key.begin());

  auto raw = config::Base64Decode(sealed);
  ASSERT_TRUE(raw) << sealed;
  auto plain = config::DecryptWith(key, *raw);
  ASSERT_TRUE(plain) << plain.error();
  auto bundle = config::BundleFromJSON(*plain);
  ASSERT_TRUE(bundle) << *plain;
  EXPECT_EQ(bundle->AccessToken, "tok-123");
  EXPECT_EQ(bundle->ExpiresAt, "9999-12-31T23:59:59Z");

  auto show = env.Run({"config", "show", "--output", "json"});
  EXPECT_EQ(configtest::DataText(show, "token_status"), "valid");
}

}  // namespace
