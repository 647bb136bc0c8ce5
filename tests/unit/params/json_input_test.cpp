/*
 * Checks how MergeJSONInput picks its source, decodes it and lays flag values on top. The flag
 * text decides the source: inline JSON, "-" for standard input, "@" and a path for a file, or the
 * environment when it is empty. Most tests pass Fake sources so that neither the real standard
 * input nor the process environment plays a part; the last one leaves them out to cover the
 * defaults. Text folds a result or an error into one string for the tables.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "params/json_input.h"
#include "support/temp_dir.h"

namespace {

using params::InputSources;
using params::MergeJSONInput;

// Sources with a fixed standard input and environment value.
InputSources Fake(std::optional<std::string> stdin_text, std::optional<std::string> env = std::nullopt) {
  InputSources s;
  // The text is captured by value because the reader is called after Fake has returned. No text at
  // all stands for a failed read, while "" is a read that found nothing.
  s.read_stdin = [stdin_text]() -> tl::expected<std::string, std::string> {
    if (!stdin_text) return tl::make_unexpected(std::string("read /dev/stdin: input/output error"));
    return *stdin_text;
  };
  // Here nullopt means that the variable is not set.
  s.json_env = [env] { return env; };
  return s;
}

class JSONFile : public testsupport::TempDirTest {};

// The "ERR " prefix lets a table's single `want` column hold either outcome.
std::string Text(const tl::expected<jsonv::Object, std::string>& r) {
  if (!r) return "ERR " + r.error();
  return jsonv::Write(jsonv::Value(*r));
}

TEST(MergeJSONInput, SourcesAndDecoding) {
  // The environment is read just for an empty flag, so "{}" wins over it. Blanks are trimmed from
  // standard input but not from inline or environment text: three spaces inline are a decoding
  // error, while blanks alone on standard input give an empty object. A null counts as an empty
  // object too, but a list, text or number is refused.
  struct Case {
    const char* name;
    std::string flag;
    std::optional<std::string> stdin_text;
    std::optional<std::string> env;
    std::string want;  // merged map as compact JSON, or "ERR <prefix>"
  } cases[] = {
      {"inline", R"({"name":"a","n":1})", "", {}, R"({"n":1,"name":"a"})"},
      {"empty flag reads the environment", "", "", R"({"name":"env"})", R"({"name":"env"})"},
      {"empty flag, no environment", "", "", {}, "{}"},
      {"flag wins over environment", "{}", "", R"({"name":"env"})", "{}"},
      {"stdin read whole and trimmed", "-", "\n  {\"a\": [1, 2]}\n\n", {}, R"({"a":[1,2]})"},
      {"stdin of blanks only is empty input", "-", " \n\t ", {}, "{}"},
      {"stdin unicode spaces trimmed", "-", "\xE3\x80\x80{\"a\":1}\xC2\xA0", {}, R"({"a":1})"},
      {"null counts as empty object", "null", "", {}, "{}"},
      {"later duplicate key wins", R"({"a":1,"a":2})", "", {}, R"({"a":2})"},
      {"list", "[1]", "", {}, "ERR invalid JSON input: "},
      {"text", R"("x")", "", {}, "ERR invalid JSON input: "},
      {"number", "3", "", {}, "ERR invalid JSON input: "},
      {"lone brace", "{", "", {}, "ERR invalid JSON input: "},
      {"inline blanks are not trimmed", "   ", "", {}, "ERR invalid JSON input: "},
      {"environment blanks are not trimmed", "", "", "  ", "ERR invalid JSON input: "},
      {"BOM on stdin", "-", "\xEF\xBB\xBF{}", {}, "ERR invalid JSON input: "},
      {"stdin read failure", "-", std::nullopt, {}, "ERR read stdin: read /dev/stdin: input/output error"},
  };
  for (const auto& c : cases) {
    std::string got = Text(MergeJSONInput(c.flag, {}, Fake(c.stdin_text, c.env)));
    if (c.want.rfind("ERR ", 0) == 0) {
      // Errors are compared only over the length of `want`, so the decoder's own detail after
      // "invalid JSON input: " can change without breaking these rows.
      EXPECT_EQ(got.substr(0, c.want.size()), c.want) << c.name << ": " << got;
    } else {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

TEST_F(JSONFile, FileSource) {
  // Write returns the path of the new file, which goes behind the "@". Files are trimmed as
  // standard input is, and one of blanks alone gives an empty object.
  std::string ok = Write("params.json", "\n\n  {\"name\": \"f\"}  \n\n");
  EXPECT_EQ(Text(MergeJSONInput("@" + ok, {}, Fake(""))), R"({"name":"f"})");

  std::string blank = Write("blank.json", " \n ");
  EXPECT_EQ(Text(MergeJSONInput("@" + blank, {}, Fake(""))), "{}");

  // A BOM is not a blank to be trimmed, so it reaches the decoder and is refused there.
  std::string bom = Write("bom.json", "\xEF\xBB\xBF{\"a\":1}");
  auto r = MergeJSONInput("@" + bom, {}, Fake(""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("invalid JSON input: ", 0), 0u) << r.error();

  std::string missing = Path("missing.json");
  r = MergeJSONInput("@" + missing, {}, Fake(""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "read file " + missing + ": open " + missing + ": no such file or directory");

  // A folder fails at the read and not at the open, so the message says "read" where the missing
  // file's says "open".
  r = MergeJSONInput("@" + tmp_.path().string(), {}, Fake(""));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "read file " + tmp_.path().string() + ": read " + tmp_.path().string() + ": is a directory");
}

TEST(MergeJSONInput, FlagValuesOverJSON) {
  // A flag value that is empty text, null, 0 or an empty list counts as not given and keeps the
  // JSON's value; false does replace true, so callers must leave out an unset boolean. Such a
  // value is dropped even when the JSON lacks the key: "id" and "n":0 over empty input give just
  // "id".
  struct Case {
    const char* name;
    std::string json;
    jsonv::Object flags;
    std::string want;
  } cases[] = {
      {"text flag wins", R"({"name":"a"})", jsonv::Object().set("name", "b"), R"({"name":"b"})"},
      {"empty text keeps JSON", R"({"name":"a"})", jsonv::Object().set("name", ""), R"({"name":"a"})"},
      {"absent keeps JSON", R"({"name":"a"})", jsonv::Object().set("name", nullptr), R"({"name":"a"})"},
      {"integer wins", R"({"page_size":50})", jsonv::Object().set("page_size", 30), R"({"page_size":30})"},
      {"integer 0 keeps JSON", R"({"page_size":50})", jsonv::Object().set("page_size", 0), R"({"page_size":50})"},
      {"false replaces true", R"({"public":true})", jsonv::Object().set("public", false), R"({"public":false})"},
      {"empty list keeps JSON", R"({"tag":["x"]})", jsonv::Object().set("tag", params::TextList({})),
       R"({"tag":["x"]})"},
      {"list wins", R"({"tag":["x"]})", jsonv::Object().set("tag", params::TextList({"y", "z"})),
       R"({"tag":["y","z"]})"},
      {"flag added to empty input", "", jsonv::Object().set("id", "p1").set("n", 0), R"({"id":"p1"})"},
      {"null input keeps flags", "null", jsonv::Object().set("id", "p1"), R"({"id":"p1"})"},
  };
  for (const auto& c : cases) {
    // Fake("") has no environment value, so the row with empty JSON starts from an empty object
    // whatever the process environment holds.
    EXPECT_EQ(Text(MergeJSONInput(c.json, c.flags, Fake(""))), c.want) << c.name;
  }
}

TEST(MergeJSONInput, KeyAliases) {
  // Pins the size of the alias table; a new alias has to change this count as well.
  EXPECT_EQ(params::JSONKeyAliases().size(), 14u);
  // A known hyphenated key is copied to its underscore name and also kept. The copy fills a gap
  // only: "page_size":10 in the same JSON stays 10, and a flag's 30 wins over the copied 50. A key
  // outside the table, such as "other-key", gets no twin.
  struct Case {
    std::string json;
    jsonv::Object flags;
    std::string want;
  } cases[] = {
      {R"({"page-size":50})", {}, R"({"page-size":50,"page_size":50})"},
      {R"({"page-size":50,"page_size":10})", {}, R"({"page-size":50,"page_size":10})"},
      {R"({"page-size":50})", jsonv::Object().set("page_size", 30), R"({"page-size":50,"page_size":30})"},
      {R"({"example-report":"r","is-public-wdl":true})", {},
       R"({"example-report":"r","example_report":"r","is-public-wdl":true,"is_public_wdl":true})"},
      {R"({"other-key":1})", {}, R"({"other-key":1})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(MergeJSONInput(c.json, c.flags, Fake(""))), c.want) << c.json;
}

TEST(MergeJSONInput, ProcessEnvironmentWhenFlagEmpty) {
  ::setenv(params::kJSONParamEnv, R"({"zone":"z1"})", 1);
  // Called without sources, so the defaults read the real environment. The variable is removed
  // before the check, so that later tests in this process do not see it.
  auto r = MergeJSONInput("", {});
  ::unsetenv(params::kJSONParamEnv);
  EXPECT_EQ(Text(r), R"({"zone":"z1"})");
}

}  // namespace
