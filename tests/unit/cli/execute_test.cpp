/*
 * Runs command lines through cli::Execute on the demo tree and checks the command found, the error
 * text, the parsed flags and the calls made. The expected order is to find the command, parse its
 * flags, check the argument count, call the nearest pre-run hook and then the run function; a
 * failure at one step keeps the later ones from happening. The tree's `ran` list makes that order
 * visible, since the hook and run functions append to it. Most ground is covered by one table, and
 * the single tests after it handle changed hooks, repeated runs, payloads and the help command.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "text/quote.h"
#include "tree.h"

namespace {

using Strings = std::vector<std::string>;

// A flag's value as text, as seen from `cmd`.
std::string Value(const cli::Command& cmd, const std::string& name) {
  // The lookup starts at `cmd` and also finds inherited flags, with the nearest definition
  // winning. From `workflow info`, "version" is therefore the local string flag and not the root's
  // bool.
  const cli::Flag* f = cmd.LookupFlag(name);
  if (!f) return "<none>";
  switch (f->type) {
    case cli::FlagType::Bool: return f->bool_value ? "true" : "false";
    case cli::FlagType::Int: return std::to_string(f->int_value);
    case cli::FlagType::String: return f->string_value;
    // Elements are joined with "|" so that a comma inside a value stays distinguishable: `--tag a
    // --tag=b,c` gives "a|b,c", which is two elements and not three.
    case cli::FlagType::StringArray: {
      std::string s;
      for (const auto& v : f->array_value) s += (s.empty() ? "" : "|") + v;
      return s;
    }
  }
  // The four cases above all return, so this line serves just a type value outside them.
  return "";
}

// One row of the table: a command line and what Execute should make of it. Rows are filled by
// position, so a new field belongs at the end with a default, or the existing rows shift.
struct Case {
  Strings args;
  // Checked for failing rows too, because an error still reports the command that was found.
  std::string path;   // CommandPath of the command found
  std::string error;  // empty: success
  // An empty list means that neither hook nor run function was called, as after an error or when
  // help is printed instead.
  Strings ran;        // hook and run calls
  // Name and text form, compared through Value; flags not named here go unchecked.
  std::vector<std::pair<std::string, std::string>> flags = {};
  // nullopt skips the check, whereas an empty list would demand that no arguments arrived.
  std::optional<Strings> positional = std::nullopt;
};

// The command search skips flags together with their values: in `--json project data ls` the word
// "project" belongs to --json, so the search goes on at "data". A flag that takes a value accepts
// the next word even if it starts with a dash, so `-p -5` gives -5. In the group `-abp 4`, a and b
// are bools and p takes the 4. After `--` the words are positional. Flags are judged after the
// search, which is why `--bogus project ls` reports its error with the path "demo project ls".
const Case kCases[] = {
    {{}, "demo", "", {"hook:demo", "run:demo"}},
    {{"project"}, "demo project", "", {}},
    {{"project", "bogus", "words"}, "demo project", "", {}},
    {{"bogus"}, "demo", "unknown command \"bogus\" for \"demo\"", {}},
    {{"projet"}, "demo", "unknown command \"projet\" for \"demo\"\n\nDid you mean this?\n\tproject\n", {}},
    {{"con"}, "demo", "unknown command \"con\" for \"demo\"\n\nDid you mean this?\n\tconfig\n", {}},
    {{"x\ty"}, "demo", "unknown command \"x\\ty\" for \"demo\"", {}},
    {{"bogus", "--help"}, "demo", "unknown command \"bogus\" for \"demo\"", {}},
    // Flags anywhere; values of flags are not command names.
    {{"--output", "json", "project", "ls"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"output", "json"}}},
    {{"project", "--output=json", "ls", "x"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"output", "json"}}, Strings{"x"}},
    {{"--json", "project", "data", "ls"}, "demo data ls", "", {"hook:demo data ls", "run:demo data ls"},
     {{"json", "project"}}},
    {{"-v", "project", "ls"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"version", "true"}}},
    {{"--debug", "project", "ls"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"debug", "true"}}},
    // Value forms.
    {{"project", "ls", "--page=3"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "3"}}},
    {{"project", "ls", "--page", "3"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "3"}}},
    {{"project", "ls", "-p", "3"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "3"}}},
    {{"project", "ls", "-p3"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "3"}}},
    {{"project", "ls", "-p=3"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "3"}}},
    {{"project", "ls", "-p", "-5"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}, {{"page", "-5"}}},
    {{"project", "ls", "-ab"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"all", "true"}, {"brief", "true"}}},
    {{"project", "ls", "-abp", "4"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"all", "true"}, {"brief", "true"}, {"page", "4"}}},
    {{"project", "ls", "-a=false", "--brief=false"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"all", "false"}, {"brief", "false"}}},
    {{"project", "ls"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"tag", "default-tag"}, {"page", "1"}, {"page-size", "20"}}},
    {{"project", "ls", "--tag", "a", "--tag=b,c"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"tag", "a|b,c"}}},
    {{"project", "ls", "--", "-p", "x"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"},
     {{"page", "1"}}, Strings{"-p", "x"}},
    {{"data", "push", "a", "--", "--debug", "-"}, "demo data push", "", {"hook:demo data push", "run:demo data push"},
     {{"debug", "false"}}, Strings{"a", "--debug", "-"}},
    {{"--", "project"}, "demo", "", {"hook:demo", "run:demo"}, {}, Strings{"project"}},
    // Flag errors.
    {{"project", "ls", "--page", "x"}, "demo project ls", "invalid argument \"x\" for \"-p, --page\" flag: not an integer", {}},
    {{"project", "ls", "--page=99999999999999999999"}, "demo project ls",
     "invalid argument \"99999999999999999999\" for \"-p, --page\" flag: value out of range", {}},
    {{"--page-size", "1.5"}, "demo", "invalid argument \"1.5\" for \"--page-size\" flag: not an integer", {}},
    {{"--debug=maybe"}, "demo", "invalid argument \"maybe\" for \"--debug\" flag: not a boolean (use true or false)", {}},
    {{"project", "ls", "--page"}, "demo project ls", "flag needs an argument: --page", {}},
    {{"project", "ls", "-p"}, "demo project ls", "flag needs an argument: -p (--page)", {}},
    {{"project", "ls", "--foo"}, "demo project ls", "unknown flag: --foo", {}},
    {{"project", "ls", "-ax"}, "demo project ls", "unknown shorthand flag: \"x\" in -ax", {}},
    {{"--bogus", "project", "ls"}, "demo project ls", "unknown flag: --bogus", {}},
    {{"project", "--bogus"}, "demo project", "unknown flag: --bogus", {}},
    {{"project", "ls", "---x"}, "demo project ls", "bad flag syntax: ---x", {}},
    // Shadowing of inherited flags.
    {{"workflow", "info", "-v", "1.2"}, "demo workflow info", "", {"hook:demo workflow info", "run:demo workflow info"},
     {{"version", "1.2"}}},
    {{"workflow", "info", "--version"}, "demo workflow info", "flag needs an argument: --version", {}},
    {{"workflow", "tasks", "-o", "json"}, "demo workflow tasks", "", {"hook:demo workflow tasks", "run:demo workflow tasks"},
     {{"output", "json"}}},
    {{"workflow", "run", "-j", "in.json"}, "demo workflow run", "", {"hook:demo workflow run", "run:demo workflow run"},
     {{"json", "in.json"}}},
    // Argument checks come before the hook.
    {{"data", "cd"}, "demo data cd", "accepts 1 arg(s), received 0", {}},
    {{"data", "cd", "--version"}, "demo data cd", "accepts 1 arg(s), received 0", {}},
    {{"data", "ls", "a", "b"}, "demo data ls", "accepts at most 1 arg(s), received 2", {}},
    {{"config", "set", "k"}, "demo config set", "accepts 2 arg(s), received 1", {}},
    {{"project", "switch", "x"}, "demo project switch", "unknown command \"x\" for \"demo project switch\"", {}},
    {{"logout", "a", "b"}, "demo logout", "", {"hook:demo logout", "run:demo logout"}, {}, Strings{"a", "b"}},
    // Help.
    {{"project", "ls", "--help"}, "demo project ls", "", {}},
    {{"-h"}, "demo", "", {}},
    {{"data", "cd", "-h"}, "demo data cd", "", {}},
    // Aliases.
    {{"project", "list"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}},
    {{"proj", "ls"}, "demo project ls", "", {"hook:demo project ls", "run:demo project ls"}},
    {{"secret"}, "demo secret", "", {"hook:demo secret", "run:demo secret"}},
};

// GoogleTest finds this overload through the namespace of Case and uses it to show the parameter,
// so a failing row prints as a command line and not as raw bytes. Quoting makes tabs and empty
// words visible.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "demo";
  for (const auto& a : c.args) *os << " " << text::Quote(a);
}

// The parameterised suite; its name has to match the one used by TEST_P and
// INSTANTIATE_TEST_SUITE_P.
class ExecuteCases : public ::testing::TestWithParam<Case> {};

TEST_P(ExecuteCases, FindsParsesChecksAndRuns) {
  const Case& c = GetParam();
  // A new tree for each row keeps `ran`, `args` and changed flags from leaking into the next one.
  // It has to outlive the checks below, which read both it and the command found.
  auto t = clitest::BuildTree();
  std::ostringstream out;
  auto res = cli::Execute(*t->root, c.args, out);
  // Fatal, because the following lines dereference the command.
  ASSERT_NE(res.command, nullptr);
  EXPECT_EQ(res.command->CommandPath(), c.path);
  if (c.error.empty()) {
    // The streamed part is evaluated only if the check fails, so error() is not touched on a
    // successful result.
    EXPECT_TRUE(res.result.has_value()) << res.result.error().message;
  } else {
    // Fatal, because reading error() on the next line needs a result that holds one.
    ASSERT_FALSE(res.result.has_value());
    EXPECT_EQ(res.result.error().message, c.error);
  }
  // Comparing the whole list catches an extra, missing or reordered call, and for error rows it
  // shows that the hook was not reached.
  EXPECT_EQ(t->ran, c.ran);
  for (const auto& [name, value] : c.flags) EXPECT_EQ(Value(*res.command, name), value) << name;
  if (c.positional) {
    // Filled in by the run functions, so it tells what reached the command once flags and a `--`
    // separator were taken out.
    EXPECT_EQ(t->args, *c.positional);
  }
  // Help and group runs print help; errors print nothing.
  if (!c.error.empty()) {
    EXPECT_EQ(out.str(), "");
  } else if (c.ran.empty()) {
    EXPECT_NE(out.str().find("Usage:"), std::string::npos);
  }
}

// Makes one test per row, numbered from 0 in table order: index 4 is the `projet` row.
INSTANTIATE_TEST_SUITE_P(Table, ExecuteCases, ::testing::ValuesIn(kCases));

TEST(Execute, FailingHookStopsTheRunAndKeepsThePayload) {
  auto t = clitest::BuildTree();
  // Makes the root's hook return the message "hook failed" with the int 42 as payload.
  t->hook_fails = true;
  std::ostringstream out;
  auto res = cli::Execute(*t->root, {"project", "ls"}, out);
  ASSERT_FALSE(res.result.has_value());
  EXPECT_EQ(res.result.error().message, "hook failed");
  // any_cast needs the exact stored type and throws for another one, so the payload must come
  // through Execute unconverted.
  EXPECT_EQ(std::any_cast<int>(res.result.error().payload), 42);
  // The hook notes its call before it fails; the absent "run:" entry shows that the command was
  // stopped.
  EXPECT_EQ(t->ran, Strings{"hook:demo project ls"});
}

TEST(Execute, NearestHookWins) {
  auto t = clitest::BuildTree();
  cli::Command* project = t->root->FindChild("project");
  // `project` lies closer to `ls` than the root does, so its hook replaces the root's instead of
  // adding to it: no "hook:" entry appears. The hook receives the command being run, hence "ls"
  // and not "project".
  project->persistent_pre_run = [&](cli::Command& cmd, const Strings&) -> cli::Result {
    t->ran.push_back("project-hook:" + cmd.Name());
    return cli::Ok();
  };
  std::ostringstream out;
  auto res = cli::Execute(*t->root, {"project", "ls"}, out);
  ASSERT_TRUE(res.result.has_value());
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ(t->ran, (Strings{"project-hook:ls", "run:demo project ls"}));
}

TEST(Execute, ChangedStateAndOrder) {
  auto t = clitest::BuildTree();
  std::ostringstream out;
  auto res = cli::Execute(*t->root, {"project", "ls", "--tag", "a", "-a", "--output", "json", "--tag", "b"}, out);
  ASSERT_TRUE(res.result.has_value());
  // A flag takes its place when it is first set: the second --tag adds a value but does not move
  // or repeat the name.
  EXPECT_EQ(res.command->ChangedFlagOrder(), (Strings{"tag", "all", "output"}));
  EXPECT_TRUE(res.command->Changed("output"));
  EXPECT_TRUE(t->root->Changed("output"));  // the global flag is shared along the path
  EXPECT_FALSE(res.command->Changed("page"));
  // The first --tag drops the default "default-tag" and the later one appends.
  EXPECT_EQ(res.command->GetStringArray("tag"), (Strings{"a", "b"}));
  EXPECT_EQ(res.command->GetString("output"), "json");
  // Asking for an undefined flag yields an empty string and no failure.
  EXPECT_EQ(res.command->GetString("missing"), "");
  // A flag left unset still reads as its default.
  EXPECT_EQ(res.command->GetInt("page"), 1);
}

TEST(Execute, StateIsResetBetweenRuns) {
  auto t = clitest::BuildTree();
  std::ostringstream out;
  ASSERT_TRUE(cli::Execute(*t->root, {"project", "ls", "--debug", "-p", "7", "--tag", "x"}, out).result);
  // The same tree runs again on purpose. Flag values live in the tree, so Execute has to put them
  // back first: page goes from 7 to 1 and tag from "x" to its default, and the record of changed
  // flags is emptied.
  auto res = cli::Execute(*t->root, {"project", "ls"}, out);
  ASSERT_TRUE(res.result);
  EXPECT_FALSE(res.command->GetBool("debug"));
  EXPECT_FALSE(res.command->Changed("debug"));
  EXPECT_EQ(res.command->GetInt("page"), 1);
  EXPECT_EQ(res.command->GetStringArray("tag"), Strings{"default-tag"});
  EXPECT_TRUE(res.command->ChangedFlagOrder().empty());
}

TEST(Execute, RunFunctionErrorIsReturnedAndNothingPrinted) {
  auto t = clitest::BuildTree();
  t->root->FindChild("logout")->run = [](cli::Command&, const Strings&) -> cli::Result {
    // Wrapped in std::string because the any_cast below asks for exactly that type, which a bare
    // literal is not.
    return cli::Fail("boom", std::string("payload"));
  };
  std::ostringstream out;
  auto res = cli::Execute(*t->root, {"logout"}, out);
  ASSERT_FALSE(res.result);
  EXPECT_EQ(res.result.error().message, "boom");
  EXPECT_EQ(std::any_cast<std::string>(res.result.error().payload), "payload");
  // Execute hands the error back without printing it; showing it is up to the caller.
  EXPECT_EQ(out.str(), "");
}

TEST(Execute, HelpCommandPrintsTheNamedCommandsHelp) {
  auto t = clitest::BuildTree();
  std::ostringstream out;
  auto res = cli::Execute(*t->root, {"help", "project", "ls"}, out);
  ASSERT_TRUE(res.result);
  // The command found is `help` itself; the words after it are its arguments and name the topic.
  EXPECT_EQ(res.command->CommandPath(), "demo help");
  EXPECT_EQ(t->ran, Strings{"hook:demo help"});  // it is an ordinary command with a run function
  std::ostringstream want;
  // Rendering the same help through --help gives the expected text, so the two routes cannot drift
  // apart unnoticed.
  cli::Execute(*t->root, {"project", "ls", "--help"}, want);
  EXPECT_EQ(out.str(), want.str());

  std::ostringstream unknown;
  // An unknown topic counts as success and is explained in the output.
  ASSERT_TRUE(cli::Execute(*t->root, {"help", "nope"}, unknown).result);
  // rfind with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(unknown.str().rfind("Unknown help topic \"nope\"\n", 0), 0u);
}

TEST(Execute, HookFailureAlsoStopsTheHelpCommand) {
  auto t = clitest::BuildTree();
  t->hook_fails = true;
  std::ostringstream out;
  // `help` goes through the hook like other runnable commands and fails with it. The two lines
  // below succeed, since --help and a group without a run function print help without calling the
  // hook.
  EXPECT_FALSE(cli::Execute(*t->root, {"help"}, out).result);
  EXPECT_TRUE(cli::Execute(*t->root, {"--help"}, out).result);
  EXPECT_TRUE(cli::Execute(*t->root, {"project"}, out).result);
}

// Calls the checks directly on a bare command. They return nullopt to accept the arguments or the
// message to report; without a parent, the path in the message is just "x".
TEST(ArgsChecks, Texts) {
  cli::Command c;
  c.use = "x";
  EXPECT_EQ(cli::NoArgs()(c, {}), std::nullopt);
  // The argument is quoted and escaped in the message, so a\"b stays readable as one word.
  EXPECT_EQ(cli::NoArgs()(c, {"a\"b"}), "unknown command \"a\\\"b\" for \"x\"");
  EXPECT_EQ(cli::ExactArgs(1)(c, {"a", "b"}), "accepts 1 arg(s), received 2");
  EXPECT_EQ(cli::ExactArgs(2)(c, {"a", "b"}), std::nullopt);
  EXPECT_EQ(cli::MaximumNArgs(1)(c, {"a", "b", "c"}), "accepts at most 1 arg(s), received 3");
  EXPECT_EQ(cli::MaximumNArgs(1)(c, {}), std::nullopt);
  EXPECT_EQ(cli::MinimumNArgs(1)(c, {}), "requires at least 1 arg(s), only received 0");
  EXPECT_EQ(cli::ArbitraryArgs()(c, {"a", "b"}), std::nullopt);
}

}  // namespace
