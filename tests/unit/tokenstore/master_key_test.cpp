#include <gtest/gtest.h>

#include <vector>

#include "config/config.h"
#include "config/token_crypto.h"
#include "config/token_store.h"
#include "unit/tokenstore/fixture.h"

namespace {

using platform::KeyringError;
using testsupport::ScopedEnv;
using tokenstore_test::TokenTest;

std::string KeyText(const config::MasterKeyBytes& k) {
  return config::Base64Encode(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

TEST_F(TokenTest, KeyIsMadeOnlyWhenTheStoreHasNoEntry) {
  auto first = config::MasterKey();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(MasterKeyEntry(), KeyText(*first));
  auto again = config::MasterKey();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(keyring_->sets(), 1);
}

TEST_F(TokenTest, FailedReadNeverReplacesTheKey) {
  keyring_->Put("vorn-cli", "aes-master-key", std::string(44, 'A'));
  struct Case {
    KeyringError::Kind kind;
    std::string error;
  } cases[] = {
      {KeyringError::Kind::kUnreachable, "no AES master key available (OS keyring unreachable)"},
      {KeyringError::Kind::kFailed, "no AES master key available (OS keyring unreachable)"},
      // The store's library is missing: said so, with why.
      {KeyringError::Kind::kNoLibrary, "no AES master key available: injected keyring failure"},
  };
  for (const auto& c : cases) {
    keyring_->FailGets(c.kind);
    auto key = config::MasterKey();
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), c.error);
  }
  EXPECT_EQ(keyring_->sets(), 0);
  EXPECT_EQ(MasterKeyEntry(), std::string(44, 'A'));
}

TEST_F(TokenTest, UnusableEntryIsAnErrorAndIsKept) {
  for (const std::string& bad : std::vector<std::string>{"", "not base64", "AAAA", config::Base64Encode(std::string(16, 'k'))}) {
    keyring_->Put("vorn-cli", "aes-master-key", bad);
    auto key = config::MasterKey();
    ASSERT_FALSE(key) << bad;
    EXPECT_EQ(key.error(),
              "token: the AES master key in the OS keyring is unusable (want standard base64 of 32 bytes)");
    EXPECT_EQ(MasterKeyEntry(), bad);
  }
  EXPECT_EQ(keyring_->sets(), 0);
}

TEST_F(TokenTest, UnwritableStoreFailsEncryption) {
  keyring_->FailSets(KeyringError::Kind::kUnreachable);
  config::Config cfg;
  cfg.Token = "old";
  auto store = config::NewConfigTokenStore(&cfg);
  auto set = store->SetTokenBundle({"acc", "", "2030-01-01T00:00:00Z"});
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error(), "config token store: encrypt: no AES master key available (OS keyring unreachable)");
  EXPECT_EQ(cfg.Token, "old");
  EXPECT_FALSE(cfg.TokenExpiresAt.has_value());
  // The bundle is still this run's session bundle.
  EXPECT_EQ(store->GetTokenBundle().value().AccessToken, "acc");
}

// A store in which another process stores its own new key right after ours.
class RacingStore : public platform::MemoryCredentialStore {
 public:
  tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                       std::string_view secret) override {
    auto r = MemoryCredentialStore::Set(service, account, secret);
    if (r && account == "aes-master-key") Put(std::string(service), std::string(account), winner);
    return r;
  }
  std::string winner = config::Base64Encode(std::string(32, 'W'));
};

TEST_F(TokenTest, NewKeyIsReadBackSoRacingProcessesAgree) {
  auto racing = std::make_shared<RacingStore>();
  platform::ScopedCredentialStore scoped(racing);
  auto key = config::MasterKey();
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(KeyText(*key), racing->winner);
}

TEST_F(TokenTest, FixedKeyWinsOverTheStore) {
  const std::string fixed = config::Base64Encode(std::string(32, 'F'));
  ScopedEnv env(config::kMasterKeyEnv, fixed);
  config::ResetFixedMasterKeyForTesting();
  keyring_->FailGets(KeyringError::Kind::kUnreachable);
  auto key = config::MasterKey();
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(KeyText(*key), fixed);
  EXPECT_EQ(keyring_->size(), 0u);
}

TEST_F(TokenTest, BadFixedKeyFailsEveryEncryption) {
  struct Case {
    std::string value;
    std::string error;
  };
  const Case cases[] = {
      {"%%%", "token: invalid fixedMasterKey (base64 decode): illegal base64 data at input byte 0"},
      {config::Base64Encode(std::string(16, 'k')), "token: invalid fixedMasterKey length: got 16, want 32"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(config::kMasterKeyEnv, c.value);
    config::ResetFixedMasterKeyForTesting();
    EXPECT_EQ(config::EncryptToken("x").error(), c.error);
    EXPECT_EQ(config::DecryptToken("aes256gcm:" + config::Base64Encode(std::string(40, 'z'))).error(), c.error);
    config::Config cfg;
    EXPECT_EQ(config::NewConfigTokenStore(&cfg)->SetTokenBundle({"a", "", ""}).error(),
              "config token store: encrypt: " + c.error);
  }
  // An empty variable means no fixed key.
  ScopedEnv empty(config::kMasterKeyEnv, "");
  config::ResetFixedMasterKeyForTesting();
  EXPECT_TRUE(config::EncryptToken("x"));
}

TEST(Base64, StrictStandardAlphabet) {
  EXPECT_EQ(config::Base64Encode(""), "");
  EXPECT_EQ(config::Base64Encode("f"), "Zg==");
  EXPECT_EQ(config::Base64Encode("foob"), "Zm9vYg==");
  struct Case {
    const char* text;
    const char* decoded;  // null: rejected
  };
  const Case cases[] = {
      {"", ""},         {"Zg==", "f"},  {"Zm9vYg==", "foob"}, {"Zm9v\r\nYmFy", "foobar"},
      {"Zg", nullptr},  {"Zg=", nullptr}, {"Z===", nullptr},  {"Zg==Zg==", nullptr},
      {"Zm9v-_==", nullptr}, {" Zg==", nullptr},
  };
  for (const auto& c : cases) {
    auto got = config::Base64Decode(c.text);
    if (c.decoded) {
      ASSERT_TRUE(got) << c.text << ": " << got.error();
      EXPECT_EQ(*got, c.decoded);
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

}  // namespace
