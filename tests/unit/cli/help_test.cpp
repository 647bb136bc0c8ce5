/*
 * Checks the help text that commands print and the "Did you mean this?" block for mistyped names.
 * Help is fetched by running a command line through cli::Execute on the demo tree, so the tests
 * see what a user would see. One test compares a full page to fix the layout; the others look for
 * single lines, after changing the tree first where the case needs it.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "tree.h"

namespace {

// Works for --help, for a group without a run function and for the bare root, whose run function
// prints its own help.
std::string HelpOf(clitest::Tree& t, const std::vector<std::string>& args) {
  std::ostringstream out;
  auto res = cli::Execute(*t.root, args, out);
  EXPECT_TRUE(res.result.has_value());
  return out.str();
}

TEST(Help, LeafLayoutWithAliasesDefaultsAndInheritedFlags) {
  auto t = clitest::BuildTree();
  // Columns are sized per section. The widest entry under Flags, `--tag stringArray`, ends at
  // column 23, and three spaces later the descriptions start at 26; under Global Flags they start
  // at 24. Defaults of false or "" are not shown, and the hidden --secret-switch is missing.
  EXPECT_EQ(HelpOf(*t, {"project", "ls", "--help"}),
            "List projects\n"
            "\n"
            "Usage:\n"
            "  demo project ls [flags]\n"
            "\n"
            "Aliases:\n"
            "  ls, list\n"
            "\n"
            "Flags:\n"
            "  -a, --all               All\n"
            "  -b, --brief             Brief\n"
            "  -h, --help              help for ls\n"
            "  -p, --page int          Page number (default 1)\n"
            "      --tag stringArray   Filter by tag (default [default-tag])\n"
            "\n"
            "Global Flags:\n"
            "      --debug           Enable debug logging\n"
            "      --json string     JSON input\n"
            "      --no-history      Do not record\n"
            "      --output string   Output format\n"
            "      --page-size int   Page size (default 20)\n"
            "  -v, --version         Print version\n");
}

TEST(Help, ShadowedGlobalFlagIsNotListed) {
  auto t = clitest::BuildTree();
  std::string help = HelpOf(*t, {"workflow", "info", "-h"});
  // The local string flag has the same name as the root's bool, so just the nearer one may appear,
  // with its type.
  EXPECT_NE(help.find("  -v, --version string   Workflow version\n"), std::string::npos) << help;
  EXPECT_EQ(help.find("Print version"), std::string::npos) << help;
}

TEST(Help, InheritedFlagLosesAShorthandTakenNearer) {
  auto t = clitest::BuildTree();
  // Here the names differ and only the shorthand clashes. The root's --version stays listed but
  // loses its -v, because -v now means --verbose for this command.
  t->root->FindChild("logout")->LocalFlags().Bool("verbose", "v", false, "Talk more");
  std::string help = HelpOf(*t, {"logout", "-h"});
  EXPECT_NE(help.find("  -v, --verbose   Talk more\n"), std::string::npos) << help;
  EXPECT_NE(help.find("      --version         Print version\n"), std::string::npos) << help;
}

TEST(Help, GroupListsVisibleCommandsOnly) {
  auto t = clitest::BuildTree();
  std::string help = HelpOf(*t, {});
  // Both usage lines appear because the root can run by itself and also has subcommands. The
  // heading is the long description, which takes precedence over the short one.
  EXPECT_EQ(help.rfind("Demo CLI -- a test program.\n\nUsage:\n  demo [flags]\n  demo [command]\n", 0), 0u) << help;
  // BuildTree does not add `completion` or `help`; they come from Execute.
  EXPECT_NE(help.find("  completion  Generate the autocompletion script for the specified shell\n"), std::string::npos);
  EXPECT_NE(help.find("  help        Help about any command\n"), std::string::npos);
  EXPECT_NE(help.find("Use \"demo [command] --help\" for more information about a command.\n"), std::string::npos);
  // "secret" also matches the hidden flag --secret-switch, so this covers hidden flags as well as
  // hidden commands.
  for (const char* hidden : {"secret", "__complete"}) EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;

  std::string group = HelpOf(*t, {"project"});
  EXPECT_NE(group.find("Usage:\n  demo project [command]\n\nAliases:\n  project, proj\n"), std::string::npos) << group;
  EXPECT_EQ(group.find("[flags]"), std::string::npos);  // a group itself cannot run
}

TEST(Help, MultiLineUsageIsIndented) {
  auto t = clitest::BuildTree();
  // A line break in a description continues in the description column: `--mode string` ends at
  // column 19, plus three spaces makes 22.
  t->root->FindChild("logout")->LocalFlags().String("mode", "", "", "First line\nsecond line");
  std::string help = HelpOf(*t, {"logout", "-h"});
  EXPECT_NE(help.find("      --mode string   First line\n                      second line\n"), std::string::npos) << help;
}

TEST(Suggestions, CloseNamesAndPrefixes) {
  auto t = clitest::BuildTree();
  std::ostringstream out;
  cli::Execute(*t->root, {"-h"}, out);  // adds the built-in commands
  // Near misses ("projet"), a different case ("PROJECT") and prefixes ("work") are matched, while
  // an abbreviation such as "wf" is not. With no match the result is empty, so it can be appended
  // to an error message as it is.
  const std::pair<std::string, std::string> cases[] = {
      {"projet", "\n\nDid you mean this?\n\tproject\n"},
      {"PROJECT", "\n\nDid you mean this?\n\tproject\n"},
      {"wf", ""},
      {"work", "\n\nDid you mean this?\n\tworkflow\n"},
      {"dat", "\n\nDid you mean this?\n\tdata\n"},
      {"c", "\n\nDid you mean this?\n\tcompletion\n\tconfig\n"},
      {"secre", ""},  // hidden commands are never suggested
      {"zzzzzz", ""},
  };
  for (const auto& [typed, want] : cases) {
    std::string got = cli::Suggestions(*t->root, typed);
    // Order follows the tree; compare as sets of lines for the two-name case.
    if (typed == "c") {
      EXPECT_NE(got.find("\tcompletion\n"), std::string::npos);
      EXPECT_NE(got.find("\tconfig\n"), std::string::npos);
      EXPECT_EQ(got.rfind("\n\nDid you mean this?\n", 0), 0u);
    } else {
      EXPECT_EQ(got, want) << typed;
    }
  }
}

}  // namespace
