/*
 * Runs config::Load on real files in a temporary home and checks the record that comes out. The
 * tests follow the stages of loading: values from the file, defaults put back for some empty or
 * zero ones, overrides from the environment, and at the end the registered migration. Failures
 * must say which stage refused the file. The paths themselves are checked last, with the home
 * variable set, unset and empty.
 */
#include <filesystem>
#include <functional>

#include "config/config.h"
#include "platform/home.h"
#include "support/home_fixture.h"

namespace {

using config::Config;

class LoadTest : public testsupport::TempHome {};

// A missing file is not an error, and loading must not create the directory as a side effect.
TEST_F(LoadTest, NoFileGivesDefaultsAndWritesNothing) {
  auto cfg = config::Load();
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(*cfg, Config{});
  EXPECT_EQ(cfg->BaseURL, config::DefaultBaseURL());
  EXPECT_EQ(cfg->DataCwd, "/Files");
  EXPECT_FALSE(std::filesystem::exists(Dir()));
}

// Not every empty value is replaced: base_url and client_app return to their defaults, but an
// empty data_cwd is kept as the user's choice.
TEST_F(LoadTest, FileValuesAndRestoredDefaults) {
  struct Case {
    const char* name;
    const char* yaml;
    std::function<void(const Config&)> check;
  } cases[] = {
      {"empty base_url restored", "base_url: \"\"\n",
       [](const Config& c) { EXPECT_EQ(c.BaseURL, config::DefaultBaseURL()); }},
      {"empty client_app restored", "client_app: ''\n", [](const Config& c) { EXPECT_EQ(c.ClientApp, "vorn-cloud-cli"); }},
      {"empty data_cwd kept", "data_cwd: \"\"\n", [](const Config& c) { EXPECT_EQ(c.DataCwd, ""); }},
      {"language alone mirrors into lang", "language: en\n",
       [](const Config& c) {
         EXPECT_EQ(c.Lang, "en");
         EXPECT_EQ(c.Language, "en");
       }},
      {"lang alone mirrors into language", "lang: en\n", [](const Config& c) { EXPECT_EQ(c.Language, "en"); }},
      {"both kept", "lang: zh\nlanguage: en\n",
       [](const Config& c) {
         // Mirroring fills only the missing one of the pair; two values that differ are both left
         // alone.
         EXPECT_EQ(c.Lang, "zh");
         EXPECT_EQ(c.Language, "en");
       }},
      {"encrypt absent is true", "timeout: 45\n", [](const Config& c) { EXPECT_TRUE(c.Encrypt); }},
      {"encrypt false", "encrypt: false\n", [](const Config& c) { EXPECT_FALSE(c.Encrypt); }},
      {"zero history_max and timeout, version stays 0", "history_max: 0\ntimeout: 0\nversion: 0\n",
       [](const Config& c) {
         // Zero counts as unset for these two numbers, which become 1000 and 30. Version has no
         // such rule and keeps its 0.
         EXPECT_EQ(c.HistoryMax, 1000);
         EXPECT_EQ(c.Timeout, 30);
         EXPECT_EQ(c.Version, 0);
       }},
      {"whole floating number fits an integer key", "timeout: 45.0\nhistory_max: 2e3\n",
       [](const Config& c) {
         // A number written in floating form is accepted when it is whole, so 2e3 loads as 2000;
         // 30.5 is refused in the error cases further down.
         EXPECT_EQ(c.Timeout, 45);
         EXPECT_EQ(c.HistoryMax, 2000);
       }},
      {"history_enabled false stays", "history_enabled: false\n", [](const Config& c) { EXPECT_FALSE(c.HistoryEnabled); }},
      {"lists, tools and expiry",
       "available_regions:\n  - 北京\n  - QOZ-Center\ntools:\n  aws: /usr/bin/aws\n  ossutil: /opt/ossutil\n"
       "token_expires_at: \"2030-01-01T00:00:00Z\"\n",
       [](const Config& c) {
         EXPECT_EQ(c.AvailableRegions, (std::vector<std::string>{"北京", "QOZ-Center"}));
         EXPECT_EQ(c.Tools.at("aws"), "/usr/bin/aws");
         EXPECT_EQ(c.Tools.at("ossutil"), "/opt/ossutil");
         EXPECT_EQ(c.TokenExpiresAt, "2030-01-01T00:00:00Z");
       }},
      {"null expiry is absent", "token_expires_at: null\n", [](const Config& c) { EXPECT_FALSE(c.TokenExpiresAt); }},
      {"unknown keys ignored, empty file", "", [](const Config& c) { EXPECT_EQ(c, Config{}); }},
      {"quoted number as text field", "current_project: \"0123\"\n",
       [](const Config& c) { EXPECT_EQ(c.CurrentProject, "0123"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the file of the previous case, so Load has to read it afresh on each call.
    WriteConfig(c.yaml);
    auto cfg = config::Load();
    ASSERT_TRUE(cfg) << cfg.error();
    c.check(*cfg);
  }
}

// A variable takes effect only when the file itself holds the key, even with an empty list as its
// value. The work user path is the exception and applies regardless. A variable that is set but
// empty counts as not set.
TEST_F(LoadTest, EnvironmentOverridesOnlyKeysTheFileHolds) {
  struct Case {
    const char* name;
    const char* yaml;
    std::vector<std::pair<std::string, std::string>> env;
    std::function<void(const Config&)> check;
  } cases[] = {
      {"held key overridden", "default_output: table\n", {{"VORN_DEFAULT_OUTPUT", "json"}},
       [](const Config& c) { EXPECT_EQ(c.DefaultOutput, "json"); }},
      {"absent key not overridden", "lang: zh\n", {{"VORN_DEFAULT_OUTPUT", "json"}},
       [](const Config& c) { EXPECT_EQ(c.DefaultOutput, "table"); }},
      {"empty variable changes nothing", "default_output: ndjson\n", {{"VORN_DEFAULT_OUTPUT", ""}},
       [](const Config& c) { EXPECT_EQ(c.DefaultOutput, "ndjson"); }},
      {"work user path always applies", "lang: zh\n", {{"VORN_WORK_USER_PATH", "/w/u"}},
       [](const Config& c) { EXPECT_EQ(c.VornWorkUserPath, "/w/u"); }},
      {"VORN_LANG mirrored into language", "lang: zh\n", {{"VORN_LANG", "en"}},
       [](const Config& c) {
         EXPECT_EQ(c.Lang, "en");
         // The file says zh, so language can be en only if it is mirrored from the value after the
         // override.
         EXPECT_EQ(c.Language, "en");
       }},
      {"typed conversions", "timeout: 5\nencrypt: true\navailable_regions: []\n",
       {{"VORN_TIMEOUT", "77"}, {"VORN_ENCRYPT", "0"}, {"VORN_AVAILABLE_REGIONS", "bj,yq"}},
       [](const Config& c) {
         // The text of a variable is converted to the type of its field: "0" becomes false, and a
         // comma separates list items.
         EXPECT_EQ(c.Timeout, 77);
         EXPECT_FALSE(c.Encrypt);
         EXPECT_EQ(c.AvailableRegions, (std::vector<std::string>{"bj", "yq"}));
       }},
      {"tool entry", "tools:\n  aws: /a\n", {{"VORN_TOOLS.AWS", "/b"}},
       [](const Config& c) { EXPECT_EQ(c.Tools.at("aws"), "/b"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [k, v] : c.env) SetEnv(k, v);
    WriteConfig(c.yaml);
    auto cfg = config::Load();
    ASSERT_TRUE(cfg) << cfg.error();
    c.check(*cfg);
    // Keeps one case from leaking into the next. VORN_WORK_USER_PATH, for one, applies whatever
    // the file holds and would reach all the later cases.
    for (const auto& [k, v] : c.env) unsetenv(k.c_str());
  }
}

// Text that is not valid YAML, or whose top level is not a mapping, fails as a read error. A
// document that parses but holds a value of the wrong kind for its key fails as an unmarshal
// error.
TEST_F(LoadTest, ErrorsNameTheStep) {
  struct Case {
    const char* yaml;
    const char* prefix;
  } cases[] = {
      {"base_url: [unclosed\n", "config read error: "},
      {"a: b: c\n", "config read error: "},
      {"- just\n- a list\n", "config read error: "},
      {"history_max: abc\n", "config unmarshal error: "},
      {"timeout: [1, 2]\n", "config unmarshal error: "},
      {"encrypt: maybe\n", "config unmarshal error: "},
      {"tools: /usr/bin\n", "config unmarshal error: "},
      {"base_url:\n  nested: map\n", "config unmarshal error: "},
      // Numbers beyond 64 bits, written whole or as floating text, are refused.
      {"version: 166666666666666666666\n", "config unmarshal error: "},
      {"timeout: 1.7e20\n", "config unmarshal error: "},
      {"timeout: -1e300\n", "config unmarshal error: "},
      {"timeout: .nan\n", "config unmarshal error: "},
      {"timeout: 30.5\n", "config unmarshal error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    WriteConfig(c.yaml);
    auto cfg = config::Load();
    ASSERT_FALSE(cfg);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The detail after the prefix is left open.
    EXPECT_EQ(cfg.error().rfind(c.prefix, 0), 0u) << cfg.error();
  }
}

TEST_F(LoadTest, UnreadableFileIsAReadError) {
  // Creates the parent directory, which the single-level create_directory below would not do.
  WriteConfig("lang: en\n");
  // The name has to be free before a folder can take it. The path then exists but cannot be read
  // as a file, which must be reported and not treated like a missing file.
  std::filesystem::remove(File());
  std::filesystem::create_directory(File());  // a folder where the file should be
  auto cfg = config::Load();
  ASSERT_FALSE(cfg);
  EXPECT_EQ(cfg.error().rfind("config read error: ", 0), 0u) << cfg.error();
}

TEST_F(LoadTest, RunsTheRegisteredMigrationLast) {
  WriteConfig("lang: en\n");
  std::string seen_lang;
  // The hook must see a finished record. The file sets only lang, so finding "en" in Language
  // shows that mirroring came first, and the token it writes must survive into the result.
  config::SetLegacyTokenMigration([&](Config& c) {
    seen_lang = c.Language;
    c.Token = "migrated";
  });
  auto cfg = config::Load();
  // Removed before the assertions, since a failed one would leave the test with a hook still
  // registered that refers to a local variable.
  config::SetLegacyTokenMigration(nullptr);
  ASSERT_TRUE(cfg) << cfg.error();
  EXPECT_EQ(seen_lang, "en");
  EXPECT_EQ(cfg->Token, "migrated");
}

TEST_F(LoadTest, PathsFollowHome) {
  const std::string s(1, platform::kPathSeparator);
  EXPECT_EQ(config::ConfigPath(), home_ + s + ".vorn" + s + "config.yaml");
  EXPECT_EQ(config::HistoryDBPath(), home_ + s + ".cache" + s + "vorn" + s + "history.db");
  unsetenv(testsupport::kHomeVariable);
  // Without a home the history path starts at the current directory with ".", while the config
  // path below is relative with no such prefix.
  EXPECT_EQ(config::HistoryDBPath(), "." + s + ".cache" + s + "vorn" + s + "history.db");
  EXPECT_EQ(config::ConfigPath(), ".vorn" + s + "config.yaml");
  // An empty home is treated like a missing one; otherwise the history path would start at the
  // root.
  setenv(testsupport::kHomeVariable, "", 1);
  EXPECT_EQ(config::HistoryDBPath(), "." + s + ".cache" + s + "vorn" + s + "history.db");
}

}  // namespace
