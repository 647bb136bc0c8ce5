/*
 * Runs a small command tree through cli::Execute to check how flags and --json input merge into
 * one map, how a failed merge becomes a CLI error, and how a command answers --schema and
 * --describe. Tree owns the commands and hands the parsed one to `body`, which a test sets before
 * it calls Run, so checks see flags as a real parse left them. Merged builds on this to turn a
 * command line into one comparable string.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command.h"
#include "jsonv/json.h"
#include "params/command_input.h"
#include "schema/command_answer.h"

namespace {

// A root with the global flags and one "item ls" command whose run function
// hands its command to `body`.
struct Tree {
  std::unique_ptr<cli::Command> root = std::make_unique<cli::Command>();
  // Not owned: points into the tree under `root` and is valid as long as that is.
  cli::Command* ls = nullptr;
  // Must be set before Run reaches the command, since calling an empty std::function throws.
  std::function<void(cli::Command&)> body;

  Tree() {
    root->use = "vorn";
    root->PersistentFlags().String("json", "", "", "JSON input");
    root->PersistentFlags().Bool("schema", "", false, "schema");
    root->PersistentFlags().Bool("describe", "", false, "describe");
    auto group = std::make_unique<cli::Command>();
    group->use = "item";
    auto cmd = std::make_unique<cli::Command>();
    cmd->use = "ls";
    cmd->aliases = {"list"};
    cmd->LocalFlags().String("name", "n", "", "Name");
    cmd->LocalFlags().Bool("public", "", false, "Public");
    cmd->LocalFlags().StringArray("tag", "", {}, "Tags");
    params::RegisterPaginationFlags(*cmd);
    // Captures `this`, so a Tree has to stay where it was built. `body` is looked up when the
    // command runs, which lets a test assign it after construction.
    cmd->run = [this](cli::Command& c, const std::vector<std::string>&) {
      body(c);
      return cli::Ok();
    };
    // Taken before the move empties `cmd`; the command itself stays at the same address when the
    // group takes ownership.
    ls = cmd.get();
    group->AddCommand(std::move(cmd));
    root->AddCommand(std::move(group));
  }

  void Run(const std::vector<std::string>& args) {
    std::ostringstream out;
    auto res = cli::Execute(*root, args, out);
    ASSERT_TRUE(res.result.has_value()) << res.result.error().message;
  }
};

// The merged map of a run, as compact JSON (or the CLI error's details).
std::string Merged(const std::vector<std::string>& args) {
  Tree t;
  // Stays as the result if the command never reaches `body`, so such a row fails with a telling
  // text.
  std::string got = "<not run>";
  t.body = [&](cli::Command& c) {
    params::FlagValues v;
    params::PutFlag(v, c, "name");
    params::PutFlag(v, c, "tag");
    // An unset --public reads as false, and a false in the flag values would replace a true from
    // the JSON; with IfTrue the flag can turn the value on but not off.
    params::PutFlag(v, c, "public", params::Put::IfTrue);
    // Without IfChanged the defaults 1 and 20 would count as values from the user and override the
    // JSON's paging.
    params::PutFlag(v, c, "page", params::Put::IfChanged);
    params::PutFlag(v, c, "page-size", params::Put::IfChanged);
    // No such flag is registered: it must add nothing to the map and cause no failure.
    params::PutFlag(v, c, "missing");
    auto m = params::MergeCommandInput(c, v);
    if (!m) {
      got = std::to_string(m.error().CliCode()) + " " + jsonv::Write(m.error().data);
      return;
    }
    got = jsonv::Write(jsonv::Value(*m));
  };
  t.Run(args);
  return got;
}

TEST(CommandInput, FlagsOverJSON) {
  // Flag values go in under the underscore name, so --page-size 30 sets "page_size" and leaves the
  // JSON's own "page-size":50 beside it. An explicit --page-size 0 counts as changed, yet a zero
  // does not override, so 50 stays. The last row expects the CLI code 2 in front of the error's
  // details.
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"item", "ls", "--json", R"({"name":"a","page_size":50})"}, R"({"name":"a","page_size":50})"},
      {{"item", "ls", "--json", R"({"name":"a"})", "-n", "b"}, R"({"name":"b"})"},
      {{"item", "ls", "--json", R"({"page-size":50})", "--page-size", "30"},
       R"({"page-size":50,"page_size":30})"},
      {{"item", "ls", "--json", R"({"page_size":50})", "--page-size", "0"}, R"({"page_size":50})"},
      {{"item", "ls", "--json", R"({"public":true})"}, R"({"public":true})"},
      {{"item", "ls", "--public", "--page", "2", "--tag", "x", "--tag", "y"},
       R"({"page":2,"public":true,"tag":["x","y"]})"},
      {{"item", "ls", "--json", "[1]"},
       "2 {\"error\":\"JSON 入参解析失败: invalid JSON input: expected a JSON object, got an array\","
       "\"hint\":\"请检查 --json 入参格式，支持内联 JSON、@文件、- (stdin) 或 VORN_JSON_PARAM 环境变量\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Merged(c.args), c.want) << c.args.back();
}

TEST(CommandInput, PaginationFlagsAndJSONText) {
  Tree t;
  // These checks run inside the command, with neither paging flag given, so they see the
  // registered defaults.
  t.body = [](cli::Command& c) {
    EXPECT_EQ(c.GetInt("page"), 1);
    EXPECT_EQ(c.GetInt("page-size"), 20);
    EXPECT_EQ(params::JSONFlagText(c), "{}");
    EXPECT_TRUE(params::FlagValueOf(c, "nope").is_null());
  };
  t.Run({"item", "ls", "--json", "{}"});
  const cli::Flag* size = t.ls->LocalFlags().Lookup("page-size");
  // The lines below dereference `size`, so a missing flag has to end the test here.
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->usage, "Page size (max 200)");
  EXPECT_EQ(size->type, cli::FlagType::Int);
  EXPECT_EQ(size->shorthand, "");
  EXPECT_EQ(t.ls->LocalFlags().Lookup("page")->usage, "Page number");
}

TEST(MergeFailure, EnglishWording) {
  // The code passed in comes back unchanged from CliCode, and the wording picks the language of
  // both the error and the hint.
  codes::CliError e = params::MergeFailure(60101, "read stdin: boom", params::Wording::English);
  EXPECT_EQ(e.CliCode(), 60101);
  EXPECT_EQ(jsonv::Write(e.data),
            R"({"error":"failed to parse JSON input: read stdin: boom",)"
            R"("hint":"check the --json input format; supports inline JSON, @file, - (stdin), or the VORN_JSON_PARAM env var"})");
  // Code 2 has no row of its own: the system row's exit code, its own number.
  codes::CliError two = params::MergeFailure(2, "x");
  EXPECT_EQ(two.CliCode(), 2);
  EXPECT_EQ(two.ExitCode(), 7);
}

TEST(CommandAnswer, FlagsAndPath) {
  // Registered before any command runs, under the same name the body passes to
  // HandleSchemaOrDescribe.
  schema::Register("item ls", schema::Spec{.command = "item ls"});
  struct Case {
    std::vector<std::string> args;
    schema::Outcome want;
  } cases[] = {
      {{"item", "list"}, schema::Outcome::NotAsked},
      {{"item", "list", "--schema"}, schema::Outcome::Answered},
      {{"item", "ls", "--describe"}, schema::Outcome::Answered},
  };
  for (const auto& c : cases) {
    // A new tree for each row, so a flag set by one row, such as --schema, is not still set in the
    // next.
    Tree t;
    schema::Answer got;
    std::string path;
    t.body = [&](cli::Command& cmd) {
      got = schema::HandleSchemaOrDescribe(cmd, "item ls");
      path = schema::CommandPath(cmd);
    };
    t.Run(c.args);
    EXPECT_EQ(got.outcome, c.want) << c.args.back();
    // Two rows call the command by its alias "list", yet the path holds the command's own name and
    // leaves out the root's "vorn".
    EXPECT_EQ(path, "item ls");
  }
  Tree t;
  // For the root alone nothing remains once its own name is left out.
  EXPECT_EQ(schema::CommandPath(*t.root), "");
}

}  // namespace
