/*
 * Covers how configuration values are presented to the user and what else changes when one of them
 * is set. The Config records are built in memory, so no file or home directory is involved. The
 * small helpers for masking, expiry text and token status are tested alone first, then through
 * GetConfigValue and the full payload of `config show`, where their results appear as JSON.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <sstream>
#include <string>

#include "build_config.h"
#include "config/config_view.h"
#include "config/token_store.h"
#include "jsonv/json.h"
#include "support/scoped_env.h"

namespace {

// Only the lower-case scheme prefix survives masking; the text after it is replaced even when it
// is empty. A blank token stays empty, so the user can still tell an unset token from a hidden
// one.
TEST(ConfigView, MaskConfigToken) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"aes256gcm:QUJD", "aes256gcm:***"},
      {"  aes256gcm:QUJD  ", "aes256gcm:***"},
      {"aes256gcm:", "aes256gcm:***"},
      {"AES256GCM:QUJD", "***"},
      {"{\"access_token\":\"t\"}", "***"},
      {"x", "***"},
  };
  for (const auto& c : cases) EXPECT_EQ(config::MaskConfigToken(c.in), c.want) << c.in;
}

// Four bytes from each end are shown once the trimmed value is longer than 8. With nine bytes,
// "abcdefghi" becomes "abcd...fghi" and only the "e" is left out; anything shorter is replaced
// whole.
TEST(ConfigView, MaskConfigSecret) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", ""},
      {"  ", ""},
      {"abcdefghij", "abcd...ghij"},
      {"abcdefgh", "***"},      // 8 bytes is not longer than 8
      {"abcdefghi", "abcd...fghi"},
      {"  abcdefgh  ", "***"},  // trimmed first
      {"x", "***"},
  };
  for (const auto& c : cases) EXPECT_EQ(config::MaskConfigSecret(c.in), c.want) << c.in;
}

// The expected texts hold local times, so the zone has to be fixed or the results would depend on
// the machine.
class ExpiryDisplay : public ::testing::Test {
 protected:
  // In this notation the sign is the offset added to local time to reach UTC, so -8 lies east of
  // Greenwich.
  testsupport::ScopedTimeZone tz_{"CST-8"};  // UTC+8 at every date (no local mean time before 1901)
};

// An absent expiry stays absent, while a blank one or one in the year 9999 reads as never
// expiring. A time ending in Z is shifted to local time, 02:20:30 to 10:20:30; one without a zone
// is taken as local already. Text that is no time is shown as it stands.
TEST_F(ExpiryDisplay, Table) {
  EXPECT_EQ(config::TokenExpiresAtForShow(nullptr), std::nullopt);
  struct Case {
    std::optional<std::string> stored;
    const char* lang;
    std::optional<std::string> want;
  } cases[] = {
      {std::nullopt, "zh", std::nullopt},
      {"", "zh", "永不过期"},
      {"   ", "en", "Never expires"},
      {"9999-12-31T23:59:59Z", "zh", "永不过期"},
      {"9999-12-31T23:59:59Z", "en", "Never expires"},
      {" 9999-01-01 00:00:00 ", "en", "Never expires"},
      {"9999-12-31T23:59:59Z", "", "Never expires"},  // only zh selects Chinese
      {"2024-03-01T02:20:30Z", "zh", "2024-03-01 10:20:30"},
      {"2024-03-01 10:20:30", "en", "2024-03-01 10:20:30"},
      {"soon", "en", "soon"},
  };
  for (const auto& c : cases) {
    config::Config cfg;
    cfg.TokenExpiresAt = c.stored;
    cfg.Lang = c.lang;
    EXPECT_EQ(config::TokenExpiresAtForShow(&cfg), c.want) << c.stored.value_or("<absent>") << " " << c.lang;
  }
}

// An access token must be present before the expiry counts, so an empty one gives "none" even with
// a date in 9999. JSON that cannot be read gives "none" as well, not an error.
TEST(ConfigView, TokenStatus) {
  EXPECT_EQ(config::TokenStatus(nullptr), "none");
  struct Case {
    std::string token;
    const char* want;
  } cases[] = {
      {"", "none"},
      {R"({"access_token":"","expires_at":"9999-12-31T23:59:59Z"})", "none"},
      {R"({"access_token":"t","expires_at":"9999-12-31T23:59:59Z"})", "valid"},
      {R"({"access_token":"t","expires_at":"2001-01-01T00:00:00Z"})", "expired"},
      {R"({"access_token":"t"})", "expired"},  // no expiry counts as expired
      {"{broken", "none"},
  };
  for (const auto& c : cases) {
    // Declared before the store made from its address, and so destroyed after it.
    config::Config cfg;
    cfg.Encrypt = false;
    cfg.Token = c.token;
    auto store = config::NewConfigTokenStore(&cfg);
    EXPECT_EQ(config::TokenStatus(store.get()), c.want) << c.token;
  }
}

// An assistant address equal to a built-in one counts as derived from base_url and is emptied when
// base_url changes. The comparison ignores outer spaces and trailing slashes, which is why the
// second case is cleared too. An address the user chose is kept.
TEST(ConfigView, SetConfigValueClearsOnlyADerivedAssistantAddress) {
  const std::string release = VORN_RUZIVAR_RELEASE_URL;
  struct Case {
    std::string stored, want;
  } cases[] = {
      {release, ""},
      {" " + release + "/// ", ""},
      {std::string(VORN_RUZIVAR_TEST_URL), ""},
      {"https://mine.example", "https://mine.example"},
      {"", ""},
  };
  for (const auto& c : cases) {
    config::Config cfg;
    cfg.RuzivarBaseURL = c.stored;
    ASSERT_TRUE(config::SetConfigValue(cfg, "base_url", "https://x.example"));
    EXPECT_EQ(cfg.RuzivarBaseURL, c.want) << c.stored;
    EXPECT_EQ(cfg.BaseURL, "https://x.example");
  }
  // Other keys leave it alone.
  config::Config cfg;
  // The same derived address survives here, which ties the clearing to the base_url key.
  cfg.RuzivarBaseURL = release;
  ASSERT_TRUE(config::SetConfigValue(cfg, "client_app", "x"));
  EXPECT_EQ(cfg.RuzivarBaseURL, release);
}

TEST(ConfigView, EncryptWithoutTokenOnlyChangesTheSetting) {
  config::Config cfg;
  cfg.Encrypt = false;
  ASSERT_TRUE(config::SetConfigValue(cfg, "encrypt", "1"));
  EXPECT_TRUE(cfg.Encrypt);
  EXPECT_TRUE(cfg.Token.empty());
  // "1" is accepted but "yes" is not; the refusal comes back as an error text.
  auto bad = config::SetConfigValue(cfg, "encrypt", "yes");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "encrypt must be true or false");
}

TEST(ConfigView, DecryptingKeepsTheBundle) {
  // Plain to plain through a toggle that finds nothing to re-encode.
  config::Config cfg;
  cfg.Encrypt = true;
  cfg.Token = R"({"access_token":"t","expires_at":"9999-12-31T23:59:59Z"})";  // plain JSON reads under either setting
  ASSERT_TRUE(config::SetConfigValue(cfg, "encrypt", "false"));
  EXPECT_FALSE(cfg.Encrypt);
  EXPECT_EQ(cfg.Token, R"({"access_token":"t","expires_at":"9999-12-31T23:59:59Z"})");
  // The expiry was not set on the record above; the toggle fills it in from the bundle inside the
  // token.
  EXPECT_EQ(cfg.TokenExpiresAt, "9999-12-31T23:59:59Z");
}

TEST(ConfigView, GetConfigValueMasks) {
  config::Config cfg;
  cfg.Token = "aes256gcm:QUJD";
  cfg.TerminalToken = "ab";
  cfg.LoginTime = "  2024-03-01 10:20:30 ";
  EXPECT_EQ(jsonv::Write(*config::GetConfigValue(cfg, "token")), "\"aes256gcm:***\"");
  EXPECT_EQ(jsonv::Write(*config::GetConfigValue(cfg, "terminal_token")), "\"***\"");
  // Login time is only trimmed, with no shift between zones.
  EXPECT_EQ(jsonv::Write(*config::GetConfigValue(cfg, "login_time")), "\"2024-03-01 10:20:30\"");
  // An expiry that was never set is JSON null, whereas the cleared terminal token below is an
  // empty string.
  EXPECT_EQ(jsonv::Write(*config::GetConfigValue(cfg, "token_expires_at")), "null");
  cfg.TerminalToken.clear();
  EXPECT_EQ(jsonv::Write(*config::GetConfigValue(cfg, "terminal_token")), "\"\"");
  EXPECT_EQ(config::GetConfigValue(cfg, "nope").error(), "unknown config key: nope");
}

// The whole payload of `config show`: which keys it holds and how each is
// presented (secrets masked, times local, the assistant address resolved).
TEST(ConfigView, ShowPayloadKeysAndPresentation) {
  config::Config cfg;
  cfg.BaseURL = "https://example.invalid";
  cfg.Token = "plain-token";
  cfg.TerminalToken = "0123456789abcdef";
  cfg.RuzivarBaseURL = "https://assistant.invalid";
  cfg.AvailableRegions = {"a", "b"};
  // This path and the tool entry are filled in so that their absence from the key list proves they
  // are left out, not merely empty.
  cfg.DataWorkPath = "/hidden";
  cfg.Tools["aws"] = "/usr/bin/aws";
  // Without a token store the status is "none", although the record itself holds a token.
  const jsonv::Value v = config::ConfigShowPayload(cfg, nullptr);
  ASSERT_TRUE(v.is_object());
  std::string keys;
  // Joins the names with a space after each, so one comparison catches a missing, extra or
  // misplaced key.
  for (const auto* m : v.as_object().ordered()) keys += m->first + " ";
  EXPECT_EQ(keys,
            "available_regions base_url client_app current_project current_region current_user data_cwd "
            "default_output encrypt history_enabled history_max lang login_time ruzivar_base_url terminal_task_id "
            "terminal_token terminal_url terminal_workspace_id terminal_workspace_status timeout token "
            "token_expires_at token_status user_id username version ");
  EXPECT_EQ(jsonv::Write(*v.get("token")), "\"***\"");
  EXPECT_EQ(jsonv::Write(*v.get("terminal_token")), "\"0123...cdef\"");
  EXPECT_EQ(jsonv::Write(*v.get("ruzivar_base_url")), "\"https://assistant.invalid\"");
  EXPECT_EQ(jsonv::Write(*v.get("available_regions")), R"(["a","b"])");
  EXPECT_EQ(jsonv::Write(*v.get("version")), "1");
  EXPECT_EQ(jsonv::Write(*v.get("history_enabled")), "true");
  EXPECT_EQ(jsonv::Write(*v.get("token_expires_at")), "null");
  EXPECT_EQ(jsonv::Write(*v.get("token_status")), "\"none\"");
}

}  // namespace
