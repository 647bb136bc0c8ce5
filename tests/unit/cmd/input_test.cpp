/*
 * Checks how flag values are laid over a command's JSON input, and how a merge that fails is
 * reported. A test builds a small command tree, sets a callback as the body of "item ls", and runs
 * a command line through cli::Execute, so the flags are parsed before the callback reads them.
 * Results leave the callback through captured locals and are checked once the run is over. The
 * wording of a failure is also tested directly, without a tree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "cli/command.h"
#include "cmd/input.h"
#include "jsonv/json.h"

namespace {

// A root with the global flags and one "item ls" command whose run function
// hands its command to `body`.
struct Tree {
  std::unique_ptr<cli::Command> root = std::make_unique<cli::Command>();
  cli::Command* ls = nullptr;
  // Must be set before Run reaches "item ls": calling an empty std::function throws
  // std::bad_function_call.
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
    cmd::PagingFlags(cmd->LocalFlags());
    // The lambda holds `this` and looks up `body` when the command runs, so a test may set or
    // replace it after construction. A Tree must therefore stay where it was built.
    cmd->run = [this](cli::Command& c, const std::vector<std::string>&) {
      body(c);
      return cli::Ok();
    };
    // Taken before the move empties `cmd`. The command itself stays on the heap under its new
    // owner, so the pointer is good as long as `root` lives.
    ls = cmd.get();
    group->AddCommand(std::move(cmd));
    root->AddCommand(std::move(group));
  }

  void Run(const std::vector<std::string>& args) {
    std::ostringstream out;
    auto res = cli::Execute(*root, args, out);
    // A fatal assertion leaves just this helper; the calling test goes on, so callers also check
    // that their callback ran.
    ASSERT_TRUE(res.result.has_value()) << res.result.error().message;
  }
};

// The merged map of a run, as compact JSON (or the CLI error's details).
std::string Merged(const std::vector<std::string>& args) {
  Tree t;
  // Stays in place if the callback is never reached, and matches none of the expected texts, so
  // such a run shows up as a failed comparison.
  std::string got = "<not run>";
  t.body = [&](cli::Command& c) {
    params::FlagValues v;
    // The default mode leaves out an empty value: without -n, the JSON's "name":"a" survives,
    // while -n b replaces it.
    cmd::PutFlag(v, c, "name");
    cmd::PutFlag(v, c, "tag");
    // A false boolean is not put, so leaving out --public does not turn a JSON "public":true into
    // false.
    cmd::PutFlag(v, c, "public", cmd::Put::IfTrue);
    // The paging flags have non-zero defaults (1 and 20), which would override the JSON in every
    // run if they were put without having been given.
    cmd::PutFlag(v, c, "page", cmd::Put::IfChanged);
    cmd::PutFlag(v, c, "page-size", cmd::Put::IfChanged);
    // No such flag is declared; the expected maps show that asking for it adds no member.
    cmd::PutFlag(v, c, "missing");
    auto m = cmd::MergeInput(c, v);
    if (!m) {
      // On failure the text is the CLI code, a blank and the details, so one string comparison
      // covers both outcomes.
      got = std::to_string(m.error().CliCode()) + " " + jsonv::Write(m.error().data);
      return;
    }
    got = jsonv::Write(jsonv::Value(*m));
  };
  t.Run(args);
  return got;
}

// Flags are stored under names with underscores, but JSON keys are kept as written: "page-size":50
// with --page-size 30 gives both "page-size":50 and "page_size":30. An explicit --page-size 0 does
// not replace the JSON's 50. Members come out in key order, not in the order of the PutFlag calls.
TEST(CommandInput, FlagsOverJSON) {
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
  t.body = [](cli::Command& c) {
    EXPECT_EQ(c.GetInt("page"), 1);
    EXPECT_EQ(c.GetInt("page-size"), 20);
    EXPECT_EQ(cmd::JSONFlagText(c), "{}");
    // An undeclared flag reads as null instead of failing the run.
    EXPECT_TRUE(cmd::FlagValueOf(c, "nope").is_null());
  };
  t.Run({"item", "ls", "--json", "{}"});
  const cli::Flag* size = t.ls->LocalFlags().Lookup("page-size");
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->usage, "Page size (max 200)");
  EXPECT_EQ(size->type, cli::FlagType::Int);
  EXPECT_EQ(size->shorthand, "");
  EXPECT_EQ(t.ls->LocalFlags().Lookup("page")->usage, "Page number");
}

TEST(MergeFailure, EnglishWording) {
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

// The data commands' --json failures: code 2 with the Chinese detail and
// hint, and a flag value over the JSON input.
TEST(MergeInput, DataCommandsFailWithCode2) {
  Tree t;
  std::optional<tl::expected<jsonv::Object, codes::CliError>> got;
  t.body = [&](cli::Command& c) {
    params::FlagValues flags;
    flags.set("path", "x");
    got = cmd::MergeInput(c, flags);
  };
  t.Run({"item", "ls", "--json", "[1]"});
  // The first half proves that the callback ran and filled the optional, the second that the merge
  // itself failed; `*got` must not be read before the first holds.
  ASSERT_TRUE(got && !*got);
  EXPECT_EQ(got->error().CliCode(), 2);
  const jsonv::Value* err = got->error().data.get("error");
  ASSERT_TRUE(err);
  // rfind with position 0 matches at the very start or not at all, so this is a prefix test that
  // leaves the parser's own wording open.
  EXPECT_EQ(err->as_string().rfind("JSON 入参解析失败: invalid JSON input: ", 0), 0u) << err->as_string();
  // The same tree runs again and the callback overwrites `got`. "path" is no flag of the command;
  // it was set by hand above, and its "x" beats the JSON's "j".
  t.Run({"item", "ls", "--json", R"({"path":"j","page":2})"});
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->find("path")->as_string(), "x");
}

}  // namespace
