/*
 * Exercises access to settings by key name: the order of the key list, reading through GetKey and
 * writing through SetKey. Both report a refusal as an error text, and the tables pin that text
 * word for word because it names the valid choices. Each case of the write test starts from a
 * fresh record, so no case depends on an earlier one.
 */
#include <gtest/gtest.h>

#include "config/config_keys.h"
#include "jsonv/json.h"

namespace {

using config::Config;

// Position matters as well as content: a key inserted before "language" moves it away from index
// 21 and fails here.
TEST(ConfigKeys, OrderMatchesTheRecord) {
  const auto& keys = config::Keys();
  ASSERT_EQ(keys.size(), 30u);
  EXPECT_EQ(keys.front().name, "version");
  EXPECT_EQ(keys[21].name, "language");
  EXPECT_EQ(keys.back().name, "tools");
}

// An empty Language is answered from Lang. A known tool without a path gives an empty string,
// while an unknown or empty tool name is an error.
TEST(ConfigKeys, Get) {
  Config c;
  c.Language = "";
  c.Lang = "en";
  c.Tools["aws"] = "/bin/aws";
  c.AvailableRegions = {"bj"};
  struct Case {
    const char* key;
    const char* json;  // expected value as JSON, or the error text
    bool ok;
  } cases[] = {
      {"timeout", "30", true},
      {"encrypt", "true", true},
      {"data_cwd", "\"/Files\"", true},
      {"language", "\"en\"", true},
      {"available_regions", "[\"bj\"]", true},
      {"token_expires_at", "null", true},
      {"tools.aws", "\"/bin/aws\"", true},
      {"tools.ossutil", "\"\"", true},
      {"tools.foo", "unknown tool name: foo (valid: ossutil, tosutil, obsutil, aws)", false},
      {"tools.", "unknown tool name:  (valid: ossutil, tosutil, obsutil, aws)", false},
      {"tools", "unknown config key: tools", false},
      {"LANG", "unknown config key: LANG", false},
      {"data_work_path", "unknown config key: data_work_path", false},
  };
  for (const auto& k : cases) {
    auto v = config::GetKey(c, k.key);
    ASSERT_EQ(bool(v), k.ok) << k.key;
    // The json column serves both outcomes, holding the written value on success and the message
    // on failure.
    EXPECT_EQ(v ? jsonv::Write(*v) : v.error(), k.json) << k.key;
  }
}

// Setting lang also sets language, and the reverse. Numbers are read from the front, so " 45s"
// gives 45, while "abc" has no digits and the twenty-digit value does not fit; both are refused.
TEST(ConfigKeys, Set) {
  struct Case {
    const char* key;
    const char* value;
    const char* error;  // empty when accepted
    // Left null in the refused cases. An accepted case must supply one, because calling an empty
    // std::function throws.
    std::function<void(const Config&)> check;
  } cases[] = {
      {"lang", "en", "", [](const Config& c) { EXPECT_EQ(c.Language, "en"); }},
      {"language", "en", "", [](const Config& c) { EXPECT_EQ(c.Lang, "en"); }},
      {"lang", "EN", "lang must be zh or en", nullptr},
      {"timeout", "0", "timeout must be a positive integer", nullptr},
      {"timeout", "abc", "timeout must be a positive integer", nullptr},
      {"timeout", "99999999999999999999", "timeout must be a positive integer", nullptr},
      {"timeout", " 45s", "", [](const Config& c) { EXPECT_EQ(c.Timeout, 45); }},
      {"history_max", "-5", "", [](const Config& c) { EXPECT_EQ(c.HistoryMax, -5); }},
      {"history_max", "x", "history_max must be an integer", nullptr},
      {"encrypt", "yes", "encrypt must be true or false", nullptr},
      {"encrypt", "0", "", [](const Config& c) { EXPECT_FALSE(c.Encrypt); }},
      {"history_enabled", "True", "history_enabled must be true or false", nullptr},
      {"default_output", "ndjson", "", [](const Config& c) { EXPECT_EQ(c.DefaultOutput, "ndjson"); }},
      {"default_output", "yaml", "default_output must be table, json, or ndjson", nullptr},
      {"token", "x", "token is managed by 'vorn auth login/logout'", nullptr},
      {"username", "x", "username is managed by 'vorn auth login'; use auth login to set it", nullptr},
      {"current_user", "x", "current_user is managed by 'vorn auth login'; use auth login to set it", nullptr},
      {"version", "2", "version is read-only", nullptr},
      {"available_regions", "x", "unknown config key: available_regions", nullptr},
      {"vorn_work_user_path", "x", "unknown config key: vorn_work_user_path", nullptr},
      {"client_app", "", "", [](const Config& c) { EXPECT_EQ(c.ClientApp, ""); }},
      {"tools.ossutil", "  /opt/oss  ", "", [](const Config& c) { EXPECT_EQ(c.Tools.at("ossutil"), "/opt/oss"); }},
      {"tools.aws", " ", "", [](const Config& c) { EXPECT_EQ(c.Tools.count("aws"), 0u); }},
      {"tools.foo", "/x", "unknown tool name: foo (valid: ossutil, tosutil, obsutil, aws)", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.key) + "=" + k.value);
    Config c;
    // Gives the blank value for tools.aws something to remove: the entry must disappear, not turn
    // into an empty path.
    c.Tools["aws"] = "/old";
    // Kept to show that a refused value leaves the whole record as it was, not just the key
    // concerned.
    Config before = c;
    auto r = config::SetKey(c, k.key, k.value);
    // A first character other than the terminator means that an error text is expected.
    if (*k.error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), k.error);
      EXPECT_EQ(c, before);
    } else {
      ASSERT_TRUE(r) << r.error();
      k.check(c);
    }
  }
}

}  // namespace
