// A token stored encrypted that this run cannot open (no master key, a wrong
// one, an unreadable VORN_MASTER_KEY): commands still end in "not logged in"
// with their own code and exit code 3, and the hint says why and what to do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config_e2e_util.h"
#include "support/fake_platform.h"

namespace {

using configtest::DataText;
using fake::Answer;
using testing::HasSubstr;
using testing::Not;

// Base64 of 32 bytes other than the key the token is sealed under.
constexpr const char* kOtherKey = "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=";

class SealedToken : public ::testing::Test {
 protected:
  // Signs in with a plain token and seals it under the fixed key; the key
  // is then taken away again.
  void SetUp() override {
    env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(),
         .access_token = "tok-123",
         .extra = "lang: en\nhistory_enabled: false\ncurrent_region: yq\ncurrent_project: P1\n"}));
    auto sealed = env.Run({"config", "set", "encrypt", "true"});
    ASSERT_EQ(sealed.exit_code, 0) << sealed.err;
    ASSERT_THAT(env.ReadConfig(), HasSubstr("aes256gcm:"));
    env.UnsetEnv("VORN_MASTER_KEY");
    // Without a readable token the platform is asked without one, and says no.
    fp.On("GET", "/mirabook/api/vorn/offline/page", Answer::Json(R"({"code":401,"msg":"unauthorized"})", 401));
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

TEST_F(SealedToken, NotLoggedInSaysWhy) {
  struct Key {
    const char* name;
    const char* value;  // VORN_MASTER_KEY; null: unset (and no credential store)
    std::string cause;
  } keys[] = {
      {"no key", nullptr, "no AES master key available (OS keyring unreachable)"},
      {"a wrong key", kOtherKey, "token: gcm open: cipher: message authentication failed"},
      {"a key that is no Base64", "not-a-key", "token: invalid fixedMasterKey"},
  };
  struct Command {
    std::vector<std::string> args;
    int business_code;
  } commands[] = {
      {{"region", "ls"}, 70102},
      {{"terminal", "ls-resource"}, 83002},
      {{"analysis", "ls"}, 60099},  // the platform's refusal
  };
  for (const auto& k : keys) {
    if (k.value != nullptr) {
      env.SetEnv("VORN_MASTER_KEY", k.value);
    } else {
      env.UnsetEnv("VORN_MASTER_KEY");
    }
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(k.name) + ": " + c.args[0] + " " + c.args[1]);
      auto r = env.Run(c.args);
      EXPECT_EQ(r.exit_code, 3) << r.err;
      EXPECT_THAT(r.err, HasSubstr("business_code: " + std::to_string(c.business_code) + "\n"));
      EXPECT_THAT(r.err, HasSubstr("\nhint: The stored token is encrypted and cannot be read (" + k.cause));
      EXPECT_THAT(r.err, HasSubstr("set VORN_MASTER_KEY (Base64 of 32 bytes) to the master key it was stored under, "
                                   "or make the credential store (Secret Service) that keeps that key reachable"));

      std::vector<std::string> json_args = c.args;
      json_args.insert(json_args.end(), {"--output", "json"});
      auto j = env.Run(json_args);
      EXPECT_EQ(j.exit_code, 3) << j.out;
      EXPECT_EQ(configtest::BusinessCode(j), c.business_code);
      EXPECT_THAT(DataText(j, "detail_hint_en"), HasSubstr("VORN_MASTER_KEY"));
      EXPECT_THAT(DataText(j, "detail_hint_zh"), HasSubstr("VORN_MASTER_KEY"));
      EXPECT_THAT(DataText(j, "detail_hint_zh"), HasSubstr("凭据存储"));
    }
  }
}

TEST_F(SealedToken, ChineseHintAndTheRightKey) {
  env.UnsetEnv("VORN_MASTER_KEY");
  ASSERT_EQ(env.Run({"config", "set", "lang", "zh"}).exit_code, 0);
  auto r = env.Run({"region", "ls"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_THAT(r.err, HasSubstr("\nhint: 已保存的令牌经过加密，无法读取（no AES master key available"));

  // The key the token was sealed under opens it: the run goes on.
  env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
  fp.Reset();
  fp.On("POST", "/api/data/file/meta/query", Answer::Json(R"({"code":0,"data":{"records":[]}})"));
  r = env.Run({"data", "ls", "/Files"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests().back().Header("X-Access-Token"), "tok-123");
}

// "Not logged in" without any stored token keeps the row's own hint.
TEST(SealedTokenAbsent, PlainNotLoggedInIsUnchanged) {
  testsupport::VornEnv env;
  env.WriteConfig(testsupport::SessionConfig({.logged_in = false, .extra = "lang: en\nhistory_enabled: false\n"}));
  auto r = env.Run({"region", "ls"});
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("VORN_MASTER_KEY")));
  EXPECT_THAT(r.err, HasSubstr("\nhint: "));
}

}  // namespace
