/*
 * Builds the command tree that the command-line tests share: a root called `demo` with groups,
 * leaf commands, aliases, hidden entries and global flags. The run functions and the root's hook
 * do no real work; they note their calls in the Tree, where tests read them back. Many expected
 * texts in the tests repeat names, descriptions and defaults from here, so a change to the tree
 * usually means changing those too.
 */
#include "tree.h"

namespace clitest {
namespace {

// The parent takes ownership, and the returned pointer lets the caller add aliases, flags or
// children. The command's name is the first word of `use`, so "cd <path>" is found as `cd`. With
// `runnable` false there is no run function, which makes it a group that prints help.
cli::Command* Add(cli::Command& parent, Tree& t, std::string use, std::string short_help, bool runnable,
                  cli::ArgsCheck check = {}) {
  auto c = std::make_unique<cli::Command>();
  c->use = std::move(use);
  c->short_help = std::move(short_help);
  c->args = std::move(check);
  if (runnable) {
    // Holds a reference to the Tree, so the commands must not be run after it is gone.
    c->run = [&t](cli::Command& cmd, const std::vector<std::string>& args) -> cli::Result {
      t.ran.push_back("run:" + cmd.CommandPath());
      t.args = args;
      return cli::Ok();
    };
  }
  return parent.AddCommand(std::move(c));
}

}  // namespace

std::unique_ptr<Tree> BuildTree() {
  auto t = std::make_unique<Tree>();
  // The callbacks refer to the Tree on the heap. Returning `t` moves just the pointer, so the
  // reference stays valid.
  Tree& tr = *t;
  t->root = std::make_unique<cli::Command>();
  cli::Command& root = *t->root;
  root.use = "demo";
  root.short_help = "Demo CLI";
  root.long_help = "Demo CLI -- a test program.";
  // Unlike the functions set by Add, this one prints help too, so a bare `demo` shows something.
  root.run = [&tr](cli::Command& cmd, const std::vector<std::string>& args) -> cli::Result {
    tr.ran.push_back("run:" + cmd.CommandPath());
    tr.args = args;
    cmd.Out() << cmd.HelpText();
    return cli::Ok();
  };
  root.persistent_pre_run = [&tr](cli::Command& cmd, const std::vector<std::string>&) -> cli::Result {
    // Recorded before the failure check, so tests can see that a failing hook was called.
    tr.ran.push_back("hook:" + cmd.CommandPath());
    if (tr.hook_fails) return cli::Fail("hook failed", 42);
    return cli::Ok();
  };
  // Flags defined here are inherited by the commands below the root.
  auto& g = root.PersistentFlags();
  g.Bool("debug", "", false, "Enable debug logging");
  g.String("output", "", "", "Output format");
  g.String("json", "", "", "JSON input");
  g.Bool("version", "v", false, "Print version");
  g.Bool("no-history", "", false, "Do not record");
  g.Int("page-size", "", 20, "Page size");
  g.Bool("secret-switch", "", false, "A hidden switch").hidden = true;

  auto* project = Add(root, tr, "project", "Manage projects", false);
  project->aliases = {"proj"};
  auto* ls = Add(*project, tr, "ls", "List projects", true);
  ls->aliases = {"list"};
  ls->LocalFlags().Int("page", "p", 1, "Page number");
  ls->LocalFlags().StringArray("tag", "", {"default-tag"}, "Filter by tag");
  ls->LocalFlags().Bool("all", "a", false, "All");
  ls->LocalFlags().Bool("brief", "b", false, "Brief");
  Add(*project, tr, "switch <code>", "Switch project", true, cli::NoArgs());

  auto* config = Add(root, tr, "config", "Manage configuration", false);
  Add(*config, tr, "get <key>", "Get a value", true, cli::ExactArgs(1));
  Add(*config, tr, "set <key> <value>", "Set a value", true, cli::ExactArgs(2));

  auto* wf = Add(root, tr, "workflow", "Manage workflows", false);
  // These three local flags reuse the names of the global version, json and output flags on
  // purpose, to test that the nearer definition wins. `version` also changes type, from bool to
  // string, so -v needs a value here.
  Add(*wf, tr, "info", "Workflow info", true)->LocalFlags().String("version", "v", "", "Workflow version");
  Add(*wf, tr, "run", "Run a workflow", true)->LocalFlags().String("json", "j", "", "Inputs file");
  Add(*wf, tr, "tasks", "List tasks", true)->LocalFlags().String("output", "o", "", "Output file path");
  Add(*wf, tr, "plan", "Plan", true, cli::ArbitraryArgs());

  auto* data = Add(root, tr, "data", "Manage data", false);
  Add(*data, tr, "cd <path>", "Change directory", true, cli::ExactArgs(1));
  Add(*data, tr, "ls [path]", "List", true, cli::MaximumNArgs(1));
  Add(*data, tr, "push", "Push", true, cli::ArbitraryArgs());

  Add(root, tr, "secret", "Hidden command", true)->hidden = true;
  Add(root, tr, "logout", "Log out", true);
  return t;
}

}  // namespace clitest
