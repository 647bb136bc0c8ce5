// The shared binding of declared commands: --schema and --describe are
// answered from the entry of the command's path (or the key it names) before
// its run, and the run gets the context's format and streams.
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/command.h"
#include "cmd/root.h"
#include "config/config.h"

namespace {

struct Ran {
  int runs = 0;
  cmd::Format format = cmd::Format::Table;
};

schema::Spec ItemSpec() { return {.command = "item ls", .description = "List items"}; }

// A root with the global flags and a group "item" holding "ls" (alias
// "list", with an entry), "bare" (no entry) and "twin" (answering from
// "item ls"); the pre-run hands each run a context over string streams.
struct Tree {
  std::unique_ptr<cli::Command> root = cmd::NewRootCommand();
  std::istringstream in;
  std::ostringstream out, err;
  Ran ran;

  Tree() {
    auto count = [this](const cmd::Run& run) -> cmd::RunResult {
      ++ran.runs;
      ran.format = run.ctx.format;
      run.ctx.out() << "ran\n";
      return {};
    };
    cmd::AttachGroup(*root, {"item", "Items", "",
                             {{.use = "ls", .aliases = {"list"}, .short_help = "List", .schema = ItemSpec, .run = count},
                              {.use = "bare", .short_help = "No entry", .run = count},
                              {.use = "twin", .short_help = "Twin", .schema_key = "item ls", .run = count}}});
    root->persistent_pre_run = [this](cli::Command& c, const std::vector<std::string>&) {
      auto cfg = std::make_shared<config::Config>();
      cfg->DefaultOutput = "ndjson";
      auto ctx = cmd::NewContext(cfg, false, cmd::Streams(in, out, err));
      ctx->format = cmd::ResolveOutputFormat(&c, cfg.get());
      c.context = ctx;
      return cli::Ok();
    };
  }

  cli::Result Run(const std::vector<std::string>& args) { return cli::Execute(*root, args, out).result; }
};

TEST(Binding, SchemaRequestsAreAnsweredBeforeTheRun) {
  struct Case {
    std::vector<std::string> args;
    std::string out_begins;  // "" for no document
    int runs;
  } cases[] = {
      {{"item", "list"}, "ran", 1},
      {{"item", "list", "--schema"}, "{\n  \"command\": \"item ls\"", 0},
      {{"item", "ls", "--describe"}, "{\n  \"version\": \"1.0\",\n  \"command\": \"item ls\"", 0},
      {{"item", "ls", "--schema", "--describe"}, "{\n  \"command\": \"item ls\"", 0},
      {{"item", "twin", "--describe"}, "{\n  \"version\": \"1.0\",\n  \"command\": \"item ls\"", 0},
  };
  for (const auto& c : cases) {
    Tree t;
    ASSERT_TRUE(t.Run(c.args)) << c.args.back();
    EXPECT_EQ(t.out.str().rfind(c.out_begins, 0), 0u) << c.args.back() << ": " << t.out.str();
    EXPECT_EQ(t.ran.runs, c.runs) << c.args.back();
    EXPECT_EQ(t.err.str(), "");
  }
}

TEST(Binding, ACommandWithoutEntryEndsWithExitCode2) {
  for (const char* flag : {"--schema", "--describe"}) {
    Tree t;
    cli::Result r = t.Run({"item", "bare", flag});
    ASSERT_FALSE(r);
    const auto* exit = std::any_cast<cmd::ExitNow>(&r.error().payload);
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->code, 2);
    EXPECT_EQ(t.out.str(), "");
    EXPECT_EQ(t.err.str(), std::string("no ") + (flag == std::string("--schema") ? "schema" : "description") +
                               " registered for command: item bare\n");
    EXPECT_EQ(t.ran.runs, 0);
  }
}

TEST(Binding, TheRunSeesTheResolvedFormat) {
  Tree t;
  ASSERT_TRUE(t.Run({"item", "ls"}));
  EXPECT_EQ(t.ran.format, cmd::Format::Ndjson);  // the configuration's default_output
  Tree u;
  ASSERT_TRUE(u.Run({"item", "ls", "--output", "JSON"}));
  EXPECT_EQ(u.ran.format, cmd::Format::Other);  // not folded into json
}

// Only exactly json and ndjson are envelopes (no prompt, errors on the output
// stream); any other text, a mistyped one too, prints as JSON but still asks.
TEST(Format, OnlyJsonAndNdjsonAreEnveloped) {
  EXPECT_EQ(cmd::ParseFormat("json"), cmd::Format::Json);
  EXPECT_EQ(cmd::ParseFormat("ndjson"), cmd::Format::Ndjson);
  EXPECT_EQ(cmd::ParseFormat("table"), cmd::Format::Table);
  for (const char* f : {"json", "ndjson"}) EXPECT_TRUE(cmd::Enveloped(cmd::ParseFormat(f))) << f;
  for (const char* f : {"table", "", "jsn", "JSON", "yaml", "json ", "ndjson2"}) {
    EXPECT_FALSE(cmd::Enveloped(cmd::ParseFormat(f))) << f;
    if (std::string_view(f) != "table") {
      EXPECT_EQ(cmd::FormatName(cmd::ParseFormat(f)), "json") << f;
    }
  }
}

}  // namespace
