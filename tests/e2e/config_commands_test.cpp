// vorn config init/show/get/set, run as a user would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "build_config.h"
#include "e2e/config_e2e_util.h"
#include "jsonv/json.h"
#include "support/held_lock.h"
#include "support/vorn_process.h"

namespace {

using configtest::BusinessCode;
using configtest::DataText;
using configtest::Envelope;
using configtest::ErrorText;
using configtest::Member;
using testsupport::VornEnv;

// data.value of `config get <key> --output json`, written as JSON.
std::string GetJSON(const VornEnv& env, const std::string& key) {
  // A failure here is recorded with EXPECT, because ASSERT needs a function that returns void.
  auto r = env.Run({"config", "get", key, "--output", "json"});
  EXPECT_EQ(r.exit_code, 0) << key << ": " << r.out << r.err;
  // Writing the value as JSON keeps its type visible: the number 45 gives 45, while the text 42
  // gives "42" in quotes.
  return jsonv::Write(Member(Member(Envelope(r), "data"), "value"));
}

// Each row writes one key in a fresh environment. Key names and words are matched exactly, so
// LANG, EN and TRUE are refused, while 0 and 1 pass as false and true. Numbers are read leniently:
// "45s" becomes 45 and " +7" becomes 7, but a timeout of "abc", 0, -3 or twenty digits is refused.
// lang and language are two names of one setting, which is why some rows write one and read the
// other.
TEST(ConfigSet, ValidationTable) {
  const std::string default_base = VORN_DEFAULT_BASE_URL;
  struct Case {
    std::string key, value;
    std::string error;     // empty: accepted
    std::string read_key;  // accepted: the key read back (default: key)
    std::string want;      // accepted: its value as JSON
  } cases[] = {
      {"lang", "en", "", "language", "\"en\""},
      {"lang", "zh", "", "lang", "\"zh\""},
      {"lang", "EN", "lang must be zh or en", "", ""},
      {"language", "en", "", "lang", "\"en\""},
      {"language", "fr", "language must be zh or en", "", ""},
      {"token", "x", "token is managed by 'vorn auth login/logout'", "", ""},
      {"login_time", "x", "login_time is managed by 'vorn auth login/logout'", "", ""},
      {"token_expires_at", "x", "token_expires_at is managed by 'vorn auth login/logout'", "", ""},
      {"username", "bob", "username is managed by 'vorn auth login'; use auth login to set it", "", ""},
      {"current_user", "bob", "current_user is managed by 'vorn auth login'; use auth login to set it", "", ""},
      {"version", "2", "version is read-only", "", ""},
      {"encrypt", "yes", "encrypt must be true or false", "", ""},
      {"encrypt", "TRUE", "encrypt must be true or false", "", ""},
      {"encrypt", "0", "", "encrypt", "false"},
      {"encrypt", "false", "", "encrypt", "false"},
      {"encrypt", "1", "", "encrypt", "true"},
      {"timeout", "0", "timeout must be a positive integer", "", ""},
      {"timeout", "abc", "timeout must be a positive integer", "", ""},
      {"timeout", "-3", "timeout must be a positive integer", "", ""},
      {"timeout", "99999999999999999999", "timeout must be a positive integer", "", ""},
      {"timeout", "45s", "", "timeout", "45"},
      {"timeout", " +7", "", "timeout", "7"},
      {"history_max", "-5", "", "history_max", "-5"},
      {"history_max", "0", "", "history_max", "1000"},  // stored 0; loading reads it as the default
      {"history_max", "many", "history_max must be an integer", "", ""},
      {"history_enabled", "0", "", "history_enabled", "false"},
      {"history_enabled", "no", "history_enabled must be true or false", "", ""},
      {"default_output", "xml", "default_output must be table, json, or ndjson", "", ""},
      {"default_output", "JSON", "default_output must be table, json, or ndjson", "", ""},
      {"default_output", "ndjson", "", "default_output", "\"ndjson\""},
      {"base_url", "http://127.0.0.1:1", "", "base_url", "\"http://127.0.0.1:1\""},
      {"base_url", "", "", "base_url", "\"" + default_base + "\""},  // the next run reads the default
      {"client_app", "", "", "client_app", "\"vorn-cloud-cli\""},
      {"client_app", "my-app", "", "client_app", "\"my-app\""},
      {"current_region", "anywhere", "", "current_region", "\"anywhere\""},
      {"current_project", "p-1", "", "current_project", "\"p-1\""},
      {"data_cwd", "/Files/x", "", "data_cwd", "\"/Files/x\""},
      {"user_id", "42", "", "user_id", "\"42\""},
      {"ruzivar_base_url", "https://a.example", "", "ruzivar_base_url", "\"https://a.example\""},
      {"terminal_url", "https://t.example", "", "terminal_url", "\"https://t.example\""},
      {"terminal_token", "secret-token", "", "terminal_token", "\"***\""},
      {"terminal_task_id", "t1", "", "terminal_task_id", "\"t1\""},
      {"terminal_workspace_id", "w1", "", "terminal_workspace_id", "\"w1\""},
      {"terminal_workspace_status", "running", "", "terminal_workspace_status", "\"running\""},
      {"tools.ossutil", "  /opt/oss util  ", "", "tools.ossutil", "\"/opt/oss util\""},
      {"tools.aws", "   ", "", "tools.aws", "\"\""},
      {"tools.foo", "x", "unknown tool name: foo (valid: ossutil, tosutil, obsutil, aws)", "", ""},
      {"tools.", "x", "unknown tool name:  (valid: ossutil, tosutil, obsutil, aws)", "", ""},
      {"tools", "x", "unknown config key: tools", "", ""},
      {"available_regions", "x", "unknown config key: available_regions", "", ""},
      {"data_work_path", "x", "unknown config key: data_work_path", "", ""},
      {"share_personal_path", "x", "unknown config key: share_personal_path", "", ""},
      {"vorn_work_user_path", "x", "unknown config key: vorn_work_user_path", "", ""},
      {"LANG", "en", "unknown config key: LANG", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " = '" + c.value + "'");
    VornEnv env;
    env.WriteConfig("lang: zh\ntimeout: 30\n");
    const std::string before = env.ReadConfig();
    // "--" lets values such as -5 through as arguments.
    auto r = env.Run({"config", "set", "--output", "json", "--", c.key, c.value});
    if (!c.error.empty()) {
      EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
      EXPECT_EQ(BusinessCode(r), 99999);
      EXPECT_EQ(ErrorText(r), c.error);
      EXPECT_EQ(env.ReadConfig(), before) << "a refused value changed the file";
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(DataText(r, "status"), "ok");
    EXPECT_EQ(DataText(r, "key"), c.key);
    // The answer repeats the text as typed, so "45s" comes back unchanged although 45 is stored.
    // The terminal token is masked, even in the reply to the command that set it.
    EXPECT_EQ(DataText(r, "value"), c.key == "terminal_token" ? "***" : c.value);
    // Read by a second process, so the value has gone through the file and the loading rules: an
    // empty base_url comes back as the default, and "  /opt/oss util  " has lost its outer blanks
    // but kept the inner one.
    EXPECT_EQ(GetJSON(env, c.read_key), c.want);
  }
}

TEST(ConfigSet, SameValueStillSavesAndEmptyTerminalTokenAnswersEmpty) {
  VornEnv env;
  // No file exists yet and the empty text is already the value, so a file afterwards proves that
  // the save is not skipped. An empty token is answered as empty, since "***" would suggest that
  // one is set.
  auto r = env.Run({"config", "set", "terminal_token", "", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r, "value"), "");
  EXPECT_TRUE(std::filesystem::exists(env.config_path()));  // saved although nothing changed
}

TEST(ConfigSet, DefaultOutputGovernsItsOwnAnswer) {
  VornEnv env;
  // Without --output the form comes from the configuration, and the new value is in force before
  // the answer is printed: this run answers in JSON although the default is table.
  auto r = env.Run({"config", "set", "default_output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r, "value"), "json");
  // Now json is stored, so an answer that does not parse as JSON shows that the new value table
  // was used, not the old one.
  auto table = env.Run({"config", "set", "default_output", "table"});
  ASSERT_EQ(table.exit_code, 0);
  EXPECT_FALSE(jsonv::Parse(table.out).has_value()) << table.out;
}

TEST(ConfigSet, ArgumentCounts) {
  VornEnv env;
  // A wrong number of arguments is a usage error with exit code 1, apart from the 7 of a refused
  // value.
  EXPECT_EQ(env.Run({"config", "get"}).exit_code, 1);
  EXPECT_EQ(env.Run({"config", "set", "lang"}).exit_code, 1);
  // --schema and --describe explain the command instead of running it, so the missing key and
  // value do not matter.
  auto schema = env.Run({"config", "set", "--schema"});
  EXPECT_EQ(schema.exit_code, 0) << schema.err;
  EXPECT_NE(schema.out.find("\"config set\""), std::string::npos) << schema.out;
  auto describe = env.Run({"config", "get", "--describe"});
  EXPECT_EQ(describe.exit_code, 0) << describe.err;
  EXPECT_NE(describe.out.find("Dot-path config key"), std::string::npos) << describe.out;
}

// An assistant address equal to a built-in one counts as derived and is emptied when base_url is
// set; a final slash makes no difference. An address of the user's own is kept.
TEST(ConfigSet, BaseURLEmptiesADerivedAssistantAddressOnly) {
  const std::string release = VORN_RUZIVAR_RELEASE_URL;
  const std::string test = VORN_RUZIVAR_TEST_URL;
  struct Case {
    std::string stored, want_after;
  } cases[] = {
      {release, ""},
      {test + "/", ""},
      {"https://own-assistant.example", "https://own-assistant.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    VornEnv env;
    env.WriteConfig("ruzivar_base_url: \"" + c.stored + "\"\n");
    auto r = env.Run({"config", "set", "base_url", "https://api.test.example", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // config get gives the stored text, which is empty after the reset, while config show below
    // gives the address in effect. With the new base_url that is the test address.
    EXPECT_EQ(GetJSON(env, "ruzivar_base_url"), "\"" + c.want_after + "\"");
    auto show = env.Run({"config", "show", "--output", "json"});
    EXPECT_EQ(DataText(show, "ruzivar_base_url"), c.want_after.empty() ? test : c.want_after);
  }
}

// Reading turns some stored values into another form. 02:20:30Z is shown as 10:20:30, local time
// eight hours ahead of UTC. A sealed token keeps its prefix before the mask, and the terminal
// token is fully masked here, whereas config show leaves its ends visible. An absent expiry is
// null, and history_enabled and version show defaults, as the file sets neither.
TEST(ConfigGet, Table) {
  VornEnv env;
  env.WriteConfig(
      "lang: en\n"
      "login_time: \"2024-03-01T02:20:30Z\"\n"
      "token: \"aes256gcm:AAAA\"\n"
      "terminal_token: abcdefghij\n"
      "tools:\n  ossutil: /usr/bin/ossutil\n"
      "available_regions: [north, south]\n");
  struct Case {
    std::string key, want_json, error = "";
  } cases[] = {
      {"login_time", "\"2024-03-01 10:20:30\""},
      {"token", "\"aes256gcm:***\""},
      {"terminal_token", "\"***\""},
      {"token_expires_at", "null"},
      {"language", "\"en\""},
      {"ruzivar_base_url", "\"\""},
      {"available_regions", "[\"north\",\"south\"]"},
      {"tools.ossutil", "\"/usr/bin/ossutil\""},
      {"tools.aws", "\"\""},
      {"history_enabled", "true"},
      {"version", "1"},
      {"tools.foo", "", "unknown tool name: foo (valid: ossutil, tosutil, obsutil, aws)"},
      {"tools", "", "unknown config key: tools"},
      {"LANG", "", "unknown config key: LANG"},
      {"share_personal_path", "", "unknown config key: share_personal_path"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Unknown keys are refused with the same texts as in config set, but the two commands do not
    // accept the same keys: available_regions can be read and not set.
    if (c.error.empty()) {
      EXPECT_EQ(GetJSON(env, c.key), c.want_json);
      continue;
    }
    auto r = env.Run({"config", "get", c.key, "--output", "json"});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(ErrorText(r), c.error);
  }
  // The table form of one value.
  auto table = env.Run({"config", "get", "lang"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_NE(table.out.find("lang"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("en"), std::string::npos) << table.out;
}

TEST(ConfigShow, JSONPayload) {
  VornEnv env;
  env.WriteConfig(std::string(configtest::kPlainTokenConfig) +
                  "lang: en\nterminal_token: abcdefghij\nlogin_time: \"2024-03-01T02:20:30Z\"\n");
  auto r = env.Run({"config", "show", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value env_doc = Envelope(r);
  const jsonv::Value& data = Member(env_doc, "data");
  ASSERT_TRUE(data.is_object());
  std::vector<std::string> keys;
  for (const auto& m : data.as_object().members()) keys.push_back(m.first);
  // The complete list is compared, so a key that is added or leaks into the output fails the test.
  // tools, which config get can read by dotted path, is not among them.
  std::vector<std::string> want = {
      "available_regions", "base_url", "client_app", "current_project", "current_region", "current_user",
      "data_cwd", "default_output", "encrypt", "history_enabled", "history_max", "lang", "login_time",
      "ruzivar_base_url", "terminal_task_id", "terminal_token", "terminal_url", "terminal_workspace_id",
      "terminal_workspace_status", "timeout", "token", "token_expires_at", "token_status", "user_id",
      "username", "version"};
  EXPECT_EQ(keys, want);  // sorted, nothing else shown
  EXPECT_EQ(DataText(r, "token"), "***");
  EXPECT_EQ(DataText(r, "token_status"), "valid");
  // lang is en here, hence the English text; TokenStates meets the Chinese one without that line.
  EXPECT_EQ(DataText(r, "token_expires_at"), "Never expires");
  // Ten characters are long enough to show the first four and the last four; eight, as in
  // TableAndNDJSON, give "***".
  EXPECT_EQ(DataText(r, "terminal_token"), "abcd...ghij");
  EXPECT_EQ(DataText(r, "login_time"), "2024-03-01 10:20:30");
  EXPECT_EQ(DataText(r, "ruzivar_base_url"), VORN_RUZIVAR_RELEASE_URL);
  EXPECT_EQ(jsonv::Write(Member(data, "available_regions")), "[]");
  EXPECT_EQ(jsonv::Write(Member(data, "timeout")), "30");
}

// Token, status and expiry are worked out separately. A sealed token that cannot be opened is
// still shown with its prefix but has status none, and its empty expiry reads as never expiring,
// while an absent expiry is null. A token of blanks counts as no token. The 2001 expiry is past,
// and midnight UTC is shown as 08:00 local time.
TEST(ConfigShow, TokenStates) {
  struct Case {
    std::string yaml, token, status, expires;
  } cases[] = {
      {"", "", "none", "null"},
      {configtest::kPlainTokenConfig, "\"***\"", "valid", "\"永不过期\""},
      {testsupport::SessionConfig({.access_token = "t", .expires_at = "2001-01-01T00:00:00Z"}),
       "\"***\"", "expired", "\"2001-01-01 08:00:00\""},
      {"token: \"aes256gcm:not-readable\"\ntoken_expires_at: \"\"\n", "\"aes256gcm:***\"", "none", "\"永不过期\""},
      {"token: \"   \"\n", "\"\"", "none", "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.yaml);
    VornEnv env;
    env.WriteConfig(c.yaml);
    auto r = env.Run({"config", "show", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const jsonv::Value env_doc = Envelope(r);
  const jsonv::Value& data = Member(env_doc, "data");
    // An empty want skips this check, as in the first row; the last row wants an empty text, which
    // is written as two quotes and so is checked.
    if (!c.token.empty()) {
      EXPECT_EQ(jsonv::Write(Member(data, "token")), c.token);
    }
    EXPECT_EQ(DataText(r, "token_status"), c.status);
    EXPECT_EQ(jsonv::Write(Member(data, "token_expires_at")), c.expires);
  }
}

TEST(ConfigShow, TableAndNDJSON) {
  VornEnv env;
  env.WriteConfig("terminal_token: abcdefgh\navailable_regions: [north, south]\n");
  auto table = env.Run({"config", "show"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_NE(table.out.find("KEY"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("<nil>"), std::string::npos);           // token_expires_at absent
  EXPECT_NE(table.out.find("[north south]"), std::string::npos);   // list in its text form
  EXPECT_NE(table.out.find("***"), std::string::npos);             // short terminal token
  // The first place of a key in the output stands for its row, so these two comparisons check the
  // alphabetical order near the top and near the bottom.
  EXPECT_LT(table.out.find("available_regions"), table.out.find("base_url"));
  EXPECT_LT(table.out.find("token_status"), table.out.find("user_id"));

  auto nd = env.Run({"config", "show", "--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  // A single object gives one line, with its fields at the top level and no envelope around them.
  std::string first = nd.out.substr(0, nd.out.find('\n'));
  auto line = jsonv::Parse(first);
  ASSERT_TRUE(line) << nd.out;
  EXPECT_EQ(configtest::Text(Member(*line, "token_status")), "none");  // the data itself
}

TEST(ConfigInit, CreatesRefusesAndForces) {
  VornEnv env;
  auto created = env.Run({"config", "init", "--output", "json"});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  EXPECT_EQ(DataText(created, "status"), "ok");
  EXPECT_EQ(DataText(created, "message"), "config created");
  EXPECT_EQ(DataText(created, "path"), env.config_path().string());
  ASSERT_TRUE(std::filesystem::exists(env.config_path()));

  // The new content has a token, a project and an output form that differ from the defaults, so
  // that the later show can tell a reset from a merge.
  env.WriteConfig(std::string(configtest::kPlainTokenConfig) + "default_output: json\ncurrent_project: p-9\n");
  const std::string before = env.ReadConfig();
  // No --output is given, so the existing file's json setting decides the form of this refusal.
  auto refused = env.Run({"config", "init"});
  EXPECT_EQ(refused.exit_code, 7);
  EXPECT_EQ(ErrorText(refused), "config file already exists at " + env.config_path().string() +
                                    "; use --force to overwrite");
  EXPECT_EQ(env.ReadConfig(), before);

  // The old default_output json no longer governs: the answer is a table.
  auto forced = env.Run({"config", "init", "--force"});
  ASSERT_EQ(forced.exit_code, 0) << forced.err;
  EXPECT_FALSE(jsonv::Parse(forced.out).has_value()) << forced.out;
  EXPECT_NE(forced.out.find("config created"), std::string::npos) << forced.out;

  auto show = env.Run({"config", "show", "--output", "json"});
  EXPECT_EQ(DataText(show, "token_status"), "none");
  EXPECT_EQ(DataText(show, "current_project"), "");
  EXPECT_EQ(DataText(show, "default_output"), "table");
}

TEST(ConfigInit, NDJSONAnswer) {
  VornEnv env;
  auto r = env.Run({"config", "init", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto line = jsonv::Parse(r.out.substr(0, r.out.find('\n')));
  ASSERT_TRUE(line) << r.out;
  EXPECT_EQ(configtest::Text(Member(*line, "message")), "config created");
}

TEST(ConfigEncrypt, TogglesBothWaysWithAFixedKey) {
  VornEnv env;
  // With the key given in the environment, sealing needs no keyring, and the later processes can
  // open what the first one sealed.
  env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
  env.WriteConfig(configtest::kPlainTokenConfig);

  auto on = env.Run({"config", "set", "encrypt", "true", "--output", "json"});
  ASSERT_EQ(on.exit_code, 0) << on.out << on.err;
  std::string file = env.ReadConfig();
  EXPECT_NE(file.find("aes256gcm:"), std::string::npos) << file;
  EXPECT_EQ(file.find("tok-123"), std::string::npos) << file;
  EXPECT_EQ(GetJSON(env, "encrypt"), "true");
  auto show = env.Run({"config", "show", "--output", "json"});
  EXPECT_EQ(DataText(show, "token"), "aes256gcm:***");
  // valid means more than a well-formed text here, since a token that cannot be opened has status
  // none.
  EXPECT_EQ(DataText(show, "token_status"), "valid");

  // Turning encryption off rewrites the token and not just the setting: the plain text is back in
  // the file and still valid.
  auto off = env.Run({"config", "set", "encrypt", "false", "--output", "json"});
  ASSERT_EQ(off.exit_code, 0) << off.out << off.err;
  file = env.ReadConfig();
  EXPECT_EQ(file.find("aes256gcm:"), std::string::npos) << file;
  EXPECT_NE(file.find("tok-123"), std::string::npos) << file;
  EXPECT_EQ(GetJSON(env, "encrypt"), "false");
  EXPECT_EQ(DataText(env.Run({"config", "show", "--output", "json"}), "token_status"), "valid");
}

// A key is available but does not open this token. The change is still accepted, and the sealed
// text is kept letter for letter rather than dropped, so encrypt: false and a sealed token can
// stand side by side.
TEST(ConfigEncrypt, UnreadableTokenOnlyChangesTheSetting) {
  VornEnv env;
  env.SetEnv("VORN_MASTER_KEY", configtest::kFixedKey);
  env.WriteConfig("encrypt: true\ntoken: \"aes256gcm:bm90IGEgc2VhbGVkIHRva2VuIGF0IGFsbA==\"\n");
  auto r = env.Run({"config", "set", "encrypt", "false", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(env.ReadConfig().find("aes256gcm:bm90IGEgc2VhbGVkIHRva2VuIGF0IGFsbA=="), std::string::npos);
  EXPECT_EQ(GetJSON(env, "encrypt"), "false");
}

TEST(ConfigEncrypt, NoKeyAvailableRefusesAndKeepsTheFile) {
  VornEnv env;  // keyring unreachable, no fixed key
  env.WriteConfig(configtest::kPlainTokenConfig);
  const std::string before = env.ReadConfig();
  // The token has to be sealed before the file is saved, so a missing key stops the command in
  // time, and the plain token and the old setting survive together.
  auto r = env.Run({"config", "set", "encrypt", "true", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  EXPECT_EQ(ErrorText(r).rfind("re-encrypt token: ", 0), 0u) << ErrorText(r);
  EXPECT_EQ(env.ReadConfig(), before);
}

TEST(ConfigSet, RefusedWhileAnotherProcessHoldsTheLock) {
  VornEnv env;
  env.WriteConfig("lang: zh\n");
  const std::string before = env.ReadConfig();
  // The lock file lies beside the configuration and is held until this object goes out of scope,
  // which covers the run and the checks. The command then reports a failed save rather than
  // writing without the lock.
  testsupport::HeldLock lock((env.home() / ".vorn" / "config.yaml.lock").string());
  auto r = env.Run({"config", "set", "lang", "en", "--output", "json"});
  EXPECT_EQ(r.exit_code, 7) << r.out << r.err;
  EXPECT_EQ(ErrorText(r).rfind("save config: ", 0), 0u) << ErrorText(r);
  EXPECT_EQ(env.ReadConfig(), before);
}

TEST(BrokenConfig, OnlyInitForceAndHelpRun) {
  VornEnv env;
  env.WriteConfig("lang: [unclosed\n  : : :\n");
  auto show = env.Run({"config", "show", "--output", "json"});
  EXPECT_EQ(show.exit_code, 7) << show.out << show.err;
  EXPECT_EQ(BusinessCode(show), 99999);
  EXPECT_EQ(ErrorText(show).rfind("config read error: ", 0), 0u) << ErrorText(show);

  // Version, help and a bare group print their text without needing the settings, so a broken file
  // must not block them.
  auto version = env.Run({"--version"});
  EXPECT_EQ(version.exit_code, 0) << version.err;
  EXPECT_EQ(version.out, "V1.0.0\n");
  auto help = env.Run({"--help"});
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  auto group = env.Run({"config"});
  EXPECT_EQ(group.exit_code, 0) << group.err;
  EXPECT_NE(group.out.find("Manage the local CLI configuration file"), std::string::npos) << group.out;

  // Without --force the broken file is still protected.
  auto plain = env.Run({"config", "init", "--output", "json"});
  EXPECT_EQ(plain.exit_code, 7);
  EXPECT_NE(ErrorText(plain).find("already exists"), std::string::npos) << plain.out;

  // --force does not depend on the old file being readable, so it is the way out; the repaired
  // configuration starts from the defaults, among them lang zh.
  auto repaired = env.Run({"config", "init", "--force"});
  ASSERT_EQ(repaired.exit_code, 0) << repaired.out << repaired.err;
  auto again = env.Run({"config", "show", "--output", "json"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(DataText(again, "lang"), "zh");
}

}  // namespace
