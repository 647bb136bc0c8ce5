// vorn config language [zh|en].
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/config_e2e_util.h"
#include "support/held_lock.h"
#include "support/vorn_process.h"

namespace {

using configtest::BusinessCode;
using configtest::DataText;
using configtest::Envelope;
using configtest::Member;
using configtest::Text;
using testsupport::VornEnv;

// The member names of an object in the order the text gave them.
std::vector<std::string> KeysInTextOrder(const jsonv::Value& v) {
  std::vector<std::string> keys;
  if (v.is_object()) {
    // A value that is not an object gives an empty list, so an order check against expected names
    // fails instead of crashing here.
    for (const auto& m : v.as_object().members()) keys.push_back(m.first);
  }
  return keys;
}

// Asks a second vorn process, so the tests see what a later command would read, not what the
// changing run claimed. A missing value comes back as "<not text>" and fails the comparison.
std::string StoredLang(const VornEnv& env) {
  auto r = env.Run({"config", "get", "lang", "--output", "json"});
  return DataText(r, "value");
}

// Each row is one way to ask for or change the language: plain argument, --json, or the
// environment variable. Blank, empty and null JSON values count as no language given and so turn
// the run into a query. Case and surrounding blanks do not matter, so "  EN " is stored as "en".
TEST(ConfigLanguage, Forms) {
  struct Case {
    std::string name;
    std::string yaml;
    std::vector<std::string> args;  // after "config language"
    std::string json_env;           // VORN_JSON_PARAM, when not empty
    std::string mode;               // "query" or "set"
    std::string previous, current, name_of_current, message, stored;
  } cases[] = {
      {"empty config queries zh", "", {}, "", "query", "", "zh", "简体中文", "查询成功", "zh"},
      {"query en", "lang: en\n", {}, "", "query", "", "en", "English", "Query successful", "en"},
      {"set en", "", {"en"}, "", "set", "zh", "en", "English", "Language switched successfully", "en"},
      {"EN with blanks", "", {"  EN "}, "", "set", "zh", "en", "English", "Language switched successfully", "en"},
      {"set zh from en", "lang: en\n", {"zh"}, "", "set", "en", "zh", "简体中文", "语言切换成功", "zh"},
      {"same language still saves", "lang: zh\n", {"zh"}, "", "set", "zh", "zh", "简体中文", "语言切换成功", "zh"},
      {"json null queries", "lang: en\n", {"--json", R"({"language":null})"}, "", "query", "", "en", "English",
       "Query successful", "en"},
      {"json blanks query", "", {"--json", R"({"language":"   "})"}, "", "query", "", "zh", "简体中文", "查询成功", "zh"},
      {"json empty text queries", "", {"--json", R"({"language":""})"}, "", "query", "", "zh", "简体中文",
       "查询成功", "zh"},
      {"argument beats json", "", {"--json", R"({"language":"en"})", "zh"}, "", "set", "zh", "zh", "简体中文",
       "语言切换成功", "zh"},
      {"json sets", "", {"--json", R"({"language":"En"})"}, "", "set", "zh", "en", "English",
       "Language switched successfully", "en"},
      {"env json sets", "", {}, R"({"language":"en"})", "set", "zh", "en", "English",
       "Language switched successfully", "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment per row keeps a language saved by one row from becoming the previous
    // language of the next.
    VornEnv env;
    if (!c.yaml.empty()) env.WriteConfig(c.yaml);
    if (!c.json_env.empty()) env.SetEnv("VORN_JSON_PARAM", c.json_env);
    std::vector<std::string> argv = {"config", "language", "--output", "json"};
    // The row's arguments follow the output flag. "argument beats json" thus runs config language
    // --output json --json {"language":"en"} zh, and the positional zh wins.
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = env.Run(argv);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The parsed document must stay in a named variable: Member returns references into it, and
    // data is used until the end of the loop body.
    const jsonv::Value doc = Envelope(r);
    const jsonv::Value& data = Member(doc, "data");
    EXPECT_EQ(Text(Member(data, "_mode")), c.mode);
    EXPECT_EQ(Text(Member(data, "current_language")), c.current);
    EXPECT_EQ(Text(Member(data, "language_name")), c.name_of_current);
    // A set reports the language it replaced, which is zh when there was no config. A query must
    // leave the member out entirely, so the empty previous in the query rows is never compared.
    if (c.mode == "set") {
      EXPECT_EQ(Text(Member(data, "previous_language")), c.previous);
    } else {
      EXPECT_FALSE(data.as_object().contains("previous_language"));
    }
    EXPECT_EQ(Text(Member(doc, "message")), c.message);
    EXPECT_EQ(StoredLang(env), c.stored);
    // The stored language was read just above by another command, so this also shows that config
    // get creates no file. The zh seen in these rows is therefore the default and not a saved
    // value.
    if (c.mode == "query" && c.yaml.empty()) {
      EXPECT_FALSE(std::filesystem::exists(env.config_path())) << "a query wrote the file";
    }
  }
}

TEST(ConfigLanguage, Refusals) {
  VornEnv env;
  env.WriteConfig("lang: en\n");
  // All refused runs below share this environment. The one comparison at the end covers them
  // together, so a run that is meant to succeed in saving must not be added in between.
  const std::string before = env.ReadConfig();

  auto fr = env.Run({"config", "language", "fr", "--output", "json"});
  EXPECT_EQ(fr.exit_code, 2) << fr.out << fr.err;
  // An unknown language is 90002 and a value of the wrong type, further down, is 90001.
  // BusinessCode gives -1 when the envelope has no code, so a missing code cannot match either.
  EXPECT_EQ(BusinessCode(fr), 90002);
  EXPECT_EQ(DataText(fr, "language"), "fr");
  EXPECT_EQ(DataText(fr, "detail_message_zh"), "不支持的语言：fr");
  EXPECT_EQ(DataText(fr, "detail_message_en"), "Unsupported language: fr");
  // The details are a map: keys in ascending byte order, in JSON and in
  // NDJSON (whose first line is the details).
  const std::vector<std::string> sorted = {"detail_message_en", "detail_message_zh", "language"};
  EXPECT_EQ(KeysInTextOrder(Member(*jsonv::Parse(fr.out, {.objects_as_records = true}), "data")), sorted) << fr.out;
  auto fr_lines = env.Run({"config", "language", "fr", "--output", "ndjson"});
  EXPECT_EQ(fr_lines.exit_code, 2);
  // Only the first line is parsed, since NDJSON holds one document per line. Without a newline,
  // find gives npos and the whole output is taken.
  const std::string first = fr_lines.out.substr(0, fr_lines.out.find('\n'));
  EXPECT_EQ(KeysInTextOrder(*jsonv::Parse(first, {.objects_as_records = true})), sorted) << fr_lines.out;

  // The number 1 is not converted to text and looked up as a language: it is refused for its type,
  // with a fixed error text and a hint in both languages.
  auto number = env.Run({"config", "language", "--output", "json", "--json", R"({"language":1})"});
  EXPECT_EQ(number.exit_code, 2) << number.out << number.err;
  EXPECT_EQ(BusinessCode(number), 90001);
  EXPECT_EQ(DataText(number, "error"), "language parameter must be a string");
  EXPECT_EQ(DataText(number, "detail_message_zh"), "请传入 zh 或 en");
  EXPECT_EQ(DataText(number, "detail_message_en"), "Please pass zh or en");
  EXPECT_EQ(KeysInTextOrder(Member(*jsonv::Parse(number.out, {.objects_as_records = true}), "data")),
            (std::vector<std::string>{"detail_message_en", "detail_message_zh", "error"}))
      << number.out;

  // Input that cannot be parsed is a different class of failure from a bad value: exit code 7
  // instead of 2.
  auto broken = env.Run({"config", "language", "--output", "json", "--json", "{not json"});
  EXPECT_EQ(broken.exit_code, 7) << broken.out << broken.err;
  EXPECT_EQ(BusinessCode(broken), 2);
  // rfind with position 0 can match only at the start, so this is a prefix test. What the parser
  // adds after the prefix is left open.
  EXPECT_EQ(DataText(broken, "error").rfind("failed to parse JSON input: ", 0), 0u) << broken.out;
  EXPECT_EQ(DataText(broken, "hint"),
            "check the --json input format; supports inline JSON, @file, - (stdin), or the VORN_JSON_PARAM env var");

  // The argument count is checked even when --schema is given: the schema is not printed, stdout
  // stays empty and the message goes to stderr.
  auto two = env.Run({"config", "language", "zh", "en", "--schema"});
  EXPECT_EQ(two.exit_code, 1);
  EXPECT_NE(two.err.find("accepts at most 1 arg(s), received 2"), std::string::npos) << two.err;
  EXPECT_EQ(two.out, "");

  EXPECT_EQ(env.ReadConfig(), before);
}

TEST(ConfigLanguage, TableOutput) {
  // The runs share one environment and build on each other: the first switches to en from an empty
  // config, the second back to zh, and the query then sees that saved zh.
  VornEnv env;
  auto to_en = env.Run({"config", "language", "en"});
  ASSERT_EQ(to_en.exit_code, 0) << to_en.err;
  EXPECT_NE(to_en.out.find("|Previous Language "), std::string::npos) << to_en.out;
  EXPECT_NE(to_en.out.find("zh (简体中文)"), std::string::npos) << to_en.out;
  EXPECT_NE(to_en.out.find("en (English)"), std::string::npos) << to_en.out;
  // The confirmation is the last line and is written in the language just chosen, not the one in
  // force before. The switch to zh below accordingly ends in Chinese.
  EXPECT_TRUE(to_en.out.ends_with("✔ Language switched to English\n")) << to_en.out;

  auto to_zh = env.Run({"config", "language", "zh"});
  ASSERT_EQ(to_zh.exit_code, 0) << to_zh.err;
  EXPECT_TRUE(to_zh.out.ends_with("✔ 界面语言已切换为 简体中文\n")) << to_zh.out;

  auto query = env.Run({"config", "language"});
  ASSERT_EQ(query.exit_code, 0) << query.err;
  // The saved language is zh by now, yet the row label is expected in English: labels do not
  // follow the setting.
  EXPECT_NE(query.out.find("Current Language"), std::string::npos) << query.out;
  // A query changes nothing, so it shows neither a previous language nor the check mark of a
  // completed switch.
  EXPECT_EQ(query.out.find("Previous Language"), std::string::npos) << query.out;
  EXPECT_EQ(query.out.find("✔"), std::string::npos) << query.out;
}

TEST(ConfigLanguage, SchemaEntry) {
  VornEnv env;
  auto r = env.Run({"config", "language", "--schema"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("updates local config only"), std::string::npos) << r.out;
  // The match includes the blank after the colon, so it depends on the layout of the printed
  // schema as well as its content.
  EXPECT_NE(r.out.find("\"previous_language\": \"string\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"enum\""), std::string::npos) << r.out;
}

TEST(ConfigLanguage, SaveRefusedWhileLocked) {
  VornEnv env;
  env.WriteConfig("lang: zh\n");
  const std::string before = env.ReadConfig();
  // The lock is a separate file beside the config, so holding it blocks the save while the config
  // itself can still be read and compared.
  testsupport::HeldLock lock((env.home() / ".vorn" / "config.yaml.lock").string());
  auto r = env.Run({"config", "language", "en", "--output", "json"});
  // The lock has to be held for the whole run; releasing it earlier would let the save go through.
  lock.Release();
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(BusinessCode(r), 90003);
  // Only the prefix is fixed; the reason that follows it is left open.
  EXPECT_EQ(DataText(r, "error").rfind("save config: ", 0), 0u) << r.out;
  EXPECT_EQ(env.ReadConfig(), before);
}

}  // namespace
