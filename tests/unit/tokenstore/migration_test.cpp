#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "config/config.h"
#include "config/token_bundle.h"
#include "config/token_store.h"
#include "unit/tokenstore/fixture.h"

namespace {

using platform::KeyringError;
using tokenstore_test::TokenTest;

const char* kLegacyJSON = R"({"access_token":"old-acc","refresh_token":"old-ref","expires_at":"2031-05-06T07:08:09Z"})";

class MigrationTest : public TokenTest {
 protected:
  void SetUp() override {
    TokenTest::SetUp();
    config::InstallLegacyTokenMigration();
  }
  void TearDown() override { config::SetLegacyTokenMigration(nullptr); }

  std::filesystem::path LegacyFile() const { return home_ / ".vorn" / "token.json"; }
  std::filesystem::path ConfigFile() const { return home_ / ".vorn" / "config.yaml"; }

  void ExpectMigrated(const config::Config& cfg) {
    EXPECT_TRUE(cfg.Token.starts_with("aes256gcm:")) << cfg.Token;
    EXPECT_EQ(cfg.TokenExpiresAt, "2031-05-06T07:08:09Z");
    config::Config copy = cfg;
    auto got = config::NewConfigTokenStore(&copy)->GetTokenBundle();
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->AccessToken, "old-acc");
    // The saved file holds the same token.
    auto reloaded = config::Load();
    ASSERT_TRUE(reloaded) << reloaded.error();
    EXPECT_EQ(reloaded->Token, cfg.Token);
  }
};

TEST_F(MigrationTest, LegacyFileMovesIntoTheConfigEncryptedEvenWithEncryptOff) {
  WriteFile(ConfigFile(), "encrypt: false\n");
  WriteFile(LegacyFile(), kLegacyJSON);
  EXPECT_EQ(config::TokenFilePath(), LegacyFile().string());
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_FALSE(cfg->Encrypt);
  ExpectMigrated(*cfg);
  EXPECT_FALSE(std::filesystem::exists(LegacyFile()));
}

TEST_F(MigrationTest, StoredTokenLeavesTheLegacyFileAlone) {
  WriteFile(ConfigFile(), "token: '{\"access_token\":\"current\",\"expires_at\":\"\"}'\n");
  WriteFile(LegacyFile(), kLegacyJSON);
  keyring_->Put("vorn-cli", "token", kLegacyJSON);
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->Token, R"({"access_token":"current","expires_at":""})");
  EXPECT_TRUE(std::filesystem::exists(LegacyFile()));
  EXPECT_TRUE(keyring_->Peek("vorn-cli", "token"));
}

TEST_F(MigrationTest, UnusableLegacyFileFallsBackToTheKeyringEntry) {
  WriteFile(LegacyFile(), R"({"access_token":""})");
  keyring_->Put("vorn-cli", "token", kLegacyJSON);
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  ExpectMigrated(*cfg);
  EXPECT_FALSE(keyring_->Peek("vorn-cli", "token")) << "the migrated entry is deleted";
  EXPECT_TRUE(std::filesystem::exists(LegacyFile())) << "an unusable file is passed over, not removed";
}

TEST_F(MigrationTest, NothingToMigrateWritesNothing) {
  keyring_->Put("vorn-cli", "token", R"({"access_token":""})");
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->Token, "");
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
  EXPECT_TRUE(keyring_->Peek("vorn-cli", "token"));
}

TEST_F(MigrationTest, FailedEncryptionKeepsTheLegacyFileAndSkipsTheEntry) {
  WriteFile(LegacyFile(), kLegacyJSON);
  keyring_->Put("vorn-cli", "token", kLegacyJSON);
  keyring_->FailGets(KeyringError::Kind::kUnreachable);
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->Token, "");
  EXPECT_TRUE(std::filesystem::exists(LegacyFile()));
  EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
  EXPECT_EQ(keyring_->sets(), 0) << "no master key is made when the keyring can't be read";
}

TEST_F(MigrationTest, UnreadableEntryIsIgnored) {
  keyring_->FailGets(KeyringError::Kind::kFailed);
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(cfg->Token, "");
}

TEST(TokenExpiry, ExpiredWhenMissingUnreadableOrWithinFiveMinutes) {
  using std::chrono::minutes;
  using std::chrono::seconds;
  const auto now = std::chrono::system_clock::from_time_t(1893456000);  // 2030-01-01T00:00:00Z
  struct Case {
    std::string expires_at;
    bool expired;
  };
  const Case cases[] = {
      {"", true},
      {"not a time", true},
      {"2030-01-01T00:04:00Z", true},    // 4 minutes ahead
      {"2030-01-01T00:05:00Z", false},   // exactly 5 minutes ahead
      {"2030-01-01T00:06:00Z", false},   // 6 minutes ahead
      {"2029-12-31T23:00:00Z", true},    // past
      {"2030-01-01T08:06:00+08:00", false},
      {std::string(config::kNeverExpires), false},
  };
  for (const auto& c : cases) {
    config::TokenBundle b{"acc", "", c.expires_at};
    EXPECT_EQ(b.IsExpired(now), c.expired) << c.expires_at;
  }
}

}  // namespace
