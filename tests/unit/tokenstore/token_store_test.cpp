#include <gtest/gtest.h>

#include "config/config.h"
#include "config/token_crypto.h"
#include "config/token_store.h"
#include "unit/tokenstore/fixture.h"

namespace {

using config::TokenBundle;
using tokenstore_test::TokenTest;

const TokenBundle kBundle{"acc-123", "ref-456", "2030-01-02T03:04:05Z"};

std::string SealedBytes(const std::string& stored) {
  return config::Base64Decode(stored.substr(config::kEncryptedTokenPrefix.size())).value();
}

TEST_F(TokenTest, EmptyTokenIsNotFound) {
  config::Config cfg;
  auto got = config::NewConfigTokenStore(&cfg)->GetTokenBundle();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "token not found");
  EXPECT_EQ(config::NewConfigTokenStore(nullptr)->GetTokenBundle().error(), "token not found");
}

TEST_F(TokenTest, EncryptedFormHoldsNonceCiphertextAndTag) {
  config::Config cfg;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  ASSERT_TRUE(cfg.Token.starts_with("aes256gcm:")) << cfg.Token;
  EXPECT_EQ(SealedBytes(cfg.Token).size(), 12 + config::BundleToJSON(kBundle).size() + 16);
  EXPECT_EQ(cfg.TokenExpiresAt, kBundle.ExpiresAt);
  EXPECT_EQ(MasterKeyEntry().size(), 44u);

  // A fresh store (a later run) reads it back through the stored key.
  auto got = config::NewConfigTokenStore(&cfg)->GetTokenBundle();
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, kBundle);
}

TEST_F(TokenTest, PlainFormIsCompactJSON) {
  config::Config cfg;
  cfg.Encrypt = false;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle({"acc", "", ""}));
  EXPECT_EQ(cfg.Token, R"({"access_token":"acc","expires_at":""})");
  EXPECT_FALSE(cfg.TokenExpiresAt.has_value());
  EXPECT_EQ(keyring_->size(), 0u) << "plain storage must not touch the keyring";

  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  EXPECT_EQ(cfg.Token, R"({"access_token":"acc-123","refresh_token":"ref-456","expires_at":"2030-01-02T03:04:05Z"})");
  EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().value(), kBundle);
}

TEST_F(TokenTest, FreshNonceEachTime) {
  auto a = config::EncryptToken("same text");
  auto b = config::EncryptToken("same text");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(config::DecryptToken(*a).value(), "same text");
  EXPECT_EQ(config::DecryptToken(*b).value(), "same text");
  EXPECT_EQ(config::DecryptToken("").value(), "");
  EXPECT_EQ(config::DecryptToken("{\"plain\":1}").value(), "{\"plain\":1}");
  EXPECT_EQ(config::DecryptToken("AES256GCM:abcd").value(), "AES256GCM:abcd");
}

TEST_F(TokenTest, AlteredSealedBytesReadAsNoToken) {
  config::Config cfg;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  const std::string sealed = SealedBytes(cfg.Token);
  struct Case {
    const char* part;
    size_t offset;
  };
  for (Case c : {Case{"nonce", 0}, Case{"nonce end", 11}, Case{"ciphertext", 20},
                 Case{"tag", sealed.size() - 16}, Case{"tag end", sealed.size() - 1}}) {
    std::string changed = sealed;
    changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x01);
    config::Config altered = cfg;
    altered.Token = std::string(config::kEncryptedTokenPrefix) + config::Base64Encode(changed);
    auto direct = config::DecryptToken(altered.Token);
    ASSERT_FALSE(direct) << c.part;
    EXPECT_EQ(direct.error(), "token: gcm open: cipher: message authentication failed") << c.part;
    auto got = config::NewConfigTokenStore(&altered)->GetTokenBundle();
    ASSERT_FALSE(got) << c.part;
    EXPECT_EQ(got.error(), "token not found");
  }
}

TEST_F(TokenTest, MalformedEncryptedTexts) {
  struct Case {
    std::string stored;
    std::string error;
  };
  const Case cases[] = {
      {"aes256gcm:" + config::Base64Encode(std::string(12, 'n')), "token: ciphertext too short"},
      {"aes256gcm:" + config::Base64Encode(std::string(13, 'n')),
       "token: gcm open: cipher: message authentication failed"},
      {"aes256gcm:not base64!", "token: decode base64: illegal base64 data at input byte 3"},
  };
  for (const auto& c : cases) {
    auto got = config::DecryptToken(c.stored);
    ASSERT_FALSE(got) << c.stored;
    EXPECT_EQ(got.error(), c.error);
    config::Config cfg;
    cfg.Token = c.stored;
    EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().error(), "token not found");
  }
}

TEST_F(TokenTest, UnusableStoredTokensReadAsNoToken) {
  for (const char* stored : {"not json", R"({"access_token":""})", R"({"access_token":5})"}) {
    config::Config cfg;
    cfg.Token = stored;
    EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().error(), "token not found") << stored;
  }
}

TEST_F(TokenTest, SessionBundleWinsUntilClear) {
  config::Config cfg;
  auto store = config::NewConfigTokenStore(&cfg);
  ASSERT_TRUE(store->SetTokenBundle(kBundle));
  cfg.Token = R"({"access_token":"someone-else","expires_at":""})";
  EXPECT_EQ(store->GetTokenBundle().value(), kBundle);
  store->Clear();
  EXPECT_EQ(cfg.Token, "");
  EXPECT_FALSE(cfg.TokenExpiresAt.has_value());
  EXPECT_EQ(store->GetTokenBundle().error(), "token not found");

  // Without a record only the session bundle is kept.
  auto bare = config::NewConfigTokenStore(nullptr);
  ASSERT_TRUE(bare->SetTokenBundle(kBundle));
  EXPECT_EQ(bare->GetTokenBundle().value(), kBundle);
}

// What `config set encrypt` does: a second store over the same record reads
// the bundle and writes it back under the new setting.
void Toggle(config::Config& cfg, bool encrypt) {
  auto bundle = config::NewConfigTokenStore(&cfg)->GetTokenBundle();
  ASSERT_TRUE(bundle) << bundle.error();
  cfg.Encrypt = encrypt;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(*bundle));
}

TEST_F(TokenTest, ToggleEncryptReencodesBothWays) {
  config::Config cfg;
  cfg.Encrypt = false;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  const std::string plain = cfg.Token;

  Toggle(cfg, true);
  EXPECT_TRUE(cfg.Token.starts_with("aes256gcm:"));
  Toggle(cfg, false);
  EXPECT_EQ(cfg.Token, plain);
  EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().value(), kBundle);
}

TEST_F(TokenTest, EncryptedTokenStillReadsWithEncryptOff) {
  config::Config cfg;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  cfg.Encrypt = false;
  EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().value(), kBundle);
}

TEST_F(TokenTest, LostMasterKeyMakesTokenUnreadableAndANewKeyAppears) {
  config::Config cfg;
  ASSERT_TRUE(config::NewConfigTokenStore(&cfg)->SetTokenBundle(kBundle));
  const std::string old_key = MasterKeyEntry();
  ASSERT_TRUE(keyring_->Delete("vorn-cli", "aes-master-key"));
  EXPECT_EQ(config::NewConfigTokenStore(&cfg)->GetTokenBundle().error(), "token not found");
  EXPECT_EQ(MasterKeyEntry().size(), 44u);
  EXPECT_NE(MasterKeyEntry(), old_key);
}

}  // namespace
