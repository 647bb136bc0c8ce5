// The recorder's view of a run, taken from the real parser: which path,
// flags and arguments end up in the history line, and the run's outcome.
#include "cmd/history_recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/context.h"
#include "cmd/root.h"
#include "codes/cli_error.h"
#include "config/config.h"
#include "history/recorder.h"
#include "history/sanitize.h"

namespace {

cli::Command& Child(cli::Command& parent, const std::string& use, cli::RunFunc run = {}) {
  if (cli::Command* c = parent.FindChild(use.substr(0, use.find(' ')))) return *c;
  auto c = std::make_unique<cli::Command>();
  c->use = use;
  c->run = std::move(run);
  return *parent.AddCommand(std::move(c));
}

cli::Result Ok(cli::Command&, const std::vector<std::string>&) { return cli::Ok(); }

// The root with its real global flags and a few commands shaped like the
// program's own; no pre-run hook, so no configuration is read.
std::unique_ptr<cli::Command> Tree() {
  auto root = cmd::NewRootCommand();
  root->persistent_pre_run = nullptr;
  root->run = Ok;  // the real one prints the help to standard output
  cli::Command& login = Child(Child(*root, "auth"), "login [token]", Ok);
  login.LocalFlags().String("token", "t", "", "Personal access token");
  Child(*root, "login [token]", Ok).LocalFlags().String("token", "t", "", "Personal access token");
  Child(Child(*root, "config"), "set <key> <value>", Ok);
  Child(Child(*root, "data"), "pwd", Ok).args = cli::NoArgs();
  cli::Command& ls = Child(Child(*root, "project"), "ls", Ok);
  ls.LocalFlags().Int("page", "", 1, "Page number");
  ls.LocalFlags().Int("page-size", "", 20, "Page size");
  ls.LocalFlags().StringArray("tag", "", {}, "Tag");
  ls.LocalFlags().String("password", "p", "", "A secret");
  cli::Command& bls = Child(Child(*root, "billing"), "ls", Ok);
  bls.aliases = {"list"};
  Child(Child(*root, "analysis"), "ls", Ok).LocalFlags().String("output", "o", "", "Output file path");
  Child(Child(*root, "history"), "ls", Ok);
  Child(Child(*root, "workflow"), "info", Ok).LocalFlags().String("version", "", "", "Workflow version");
  Child(*root, "fail", [](cli::Command&, const std::vector<std::string>&) -> cli::Result {
    codes::CliError e = codes::New(10001);
    return cli::Fail(e.Error(), e);
  });
  Child(*root, "plainfail", [](cli::Command&, const std::vector<std::string>&) -> cli::Result {
    return cli::Fail("boom");
  });
  return root;
}

struct Described {
  history::RunRecord run;
  std::string line;  // as stored: built, then masked by the store
};

Described Describe(const std::vector<std::string>& args, bool history_enabled = true) {
  auto root = Tree();
  std::ostringstream out;
  cli::ExecuteResult res = cli::Execute(*root, args, out);
  // A loaded configuration in the ran command's context decides the switch.
  auto cfg = std::make_shared<config::Config>();
  cfg->HistoryEnabled = history_enabled;
  res.command->context = cmd::NewContext(cfg, false);
  Described d;
  d.run = cmd::DescribeRun(res.command, cmd::FindExecutedCommand(*root, args), res.args, res.result);
  d.line = history::SanitizeCommand(history::BuildCommandString(d.run));
  return d;
}

struct LineCase {
  std::vector<std::string> args;
  std::string line;
};

TEST(HistoryRecorder, CommandLineFromTheParser) {
  const std::vector<LineCase> cases = {
      {{"project", "ls", "--page-size", "5", "--output", "json", "--debug", "--quiet"},
       "vorn project ls --output json --page-size 5"},
      // Flags in name order whatever order they were given in.
      {{"project", "ls", "--page", "2", "--describe", "--output", "table"},
       "vorn project ls --describe true --output table --page 2"},
      // Shorthands under their long names; secrets masked.
      {{"auth", "login", "-t", "abc"}, "vorn auth login --token ****"},
      {{"auth", "login", "--token=abc"}, "vorn auth login --token ****"},
      {{"auth", "login", "abc"}, "vorn auth login ****"},
      {{"login", "abc"}, "vorn login ****"},
      {{"project", "ls", "-p", "hunter2"}, "vorn project ls --password ****"},
      {{"config", "set", "token", "abc"}, "vorn config set token ****"},
      {{"config", "set", "terminal_token", "abc"}, "vorn config set terminal_token ****"},
      {{"config", "set", "lang", "zh"}, "vorn config set lang zh"},
      {{"config", "set", "TOKEN", "abc"}, "vorn config set TOKEN ****"},
      // Words that name no command may be a secret typed in the wrong place.
      {{"auth", "vpat_abc"}, "vorn auth ****"},
      {{"auth", "logn", "vpat_abc"}, "vorn auth **** ****"},
      {{"data", "pwd", "vpat_abc"}, "vorn data pwd ****"},
      {{"data", "pwd"}, "vorn data pwd"},
      {{"project", "ls", "--json", R"({"name":"n","token":"t","nested":{"API_KEY":"k"}})"},
       R"(vorn project ls --json {"name":"n","token":"****","nested":{"API_KEY":"****"}})"},
      {{"project", "ls", "--tag", "a", "--tag", "b"}, "vorn project ls --tag [a,b]"},
      {{"project", "ls", "--schema=false"}, "vorn project ls --schema false"},
      // A command's own -o is its own flag, recorded under its long name.
      {{"analysis", "ls", "-o", "json"}, "vorn analysis ls --output json"},
      // A workflow version is left out like the program's --version.
      {{"workflow", "info", "--version", "3"}, "vorn workflow info"},
      {{"--help"}, "vorn"},
      {{"project", "ls", "--help"}, "vorn project ls"},
      {{}, "vorn"},
      // The words end on another command: its path and the global flags it sees.
      {{"billing", "list", "--output", "json"}, "vorn billing --output json"},
      {{"--output", "json", "project", "ls"}, "vorn --output json"},
      // Parser errors: the command reached, nothing past the failure.
      {{"--output", "json", "nope"}, "vorn"},
      {{"project", "ls", "--bogus"}, "vorn project ls"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(Describe(c.args).line, c.line) << joined;
  }
}

TEST(HistoryRecorder, Outcome) {
  Described ok = Describe({"project", "ls"});
  EXPECT_FALSE(ok.run.failed);

  Described cli_err = Describe({"fail"});
  EXPECT_TRUE(cli_err.run.failed);
  EXPECT_EQ(cli_err.run.exit_code, codes::New(10001).ExitCode());
  EXPECT_EQ(cli_err.run.error_text, codes::New(10001).Error());

  Described plain = Describe({"plainfail"});
  EXPECT_TRUE(plain.run.failed);
  EXPECT_EQ(plain.run.exit_code, 1);
  EXPECT_EQ(plain.run.error_text, "boom");

  // The refused word is not kept in the error text either.
  EXPECT_EQ(Describe({"vpat_abc"}).run.error_text.rfind(R"(unknown command "****" for "vorn")", 0), 0u);
  EXPECT_EQ(Describe({"data", "pwd", "vpat_abc"}).run.error_text, R"(unknown command "****" for "vorn data pwd")");

  Described bad_flag = Describe({"project", "ls", "--bogus"});
  EXPECT_TRUE(bad_flag.run.failed);
  EXPECT_EQ(bad_flag.run.exit_code, 1);
}

struct RecordCase {
  std::vector<std::string> args;
  bool history_enabled;
  bool recorded;
};

TEST(HistoryRecorder, Exclusions) {
  const std::vector<RecordCase> cases = {
      {{"project", "ls"}, true, true},
      {{"project", "ls", "--no-history"}, true, false},
      {{"project", "ls", "--no-history=false"}, true, true},
      {{"project", "ls"}, false, false},
      // --version parsed before a parser error.
      {{"project", "ls", "-v", "--bogus"}, true, false},
      {{"workflow", "info", "--version", "3"}, true, true},
      {{"history"}, true, false},
      {{"history", "ls", "--output", "json"}, true, false},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(history::ShouldRecord(Describe(c.args, c.history_enabled).run), c.recorded) << joined;
  }
}

}  // namespace
