/*
 * Checks the words and descriptions offered for a partly typed command line, and the scripts that
 * connect a shell to them. Requests go through cli::Execute on a fresh demo tree: `__complete`
 * takes the typed words and prints one candidate per line, and `completion <shell>` prints the
 * script that calls back to it. Nothing here needs a real shell, because the printed text is what
 * gets compared.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "cli/command.h"
#include "text/quote.h"
#include "tree.h"

namespace {

using Strings = std::vector<std::string>;

// The candidate words (descriptions dropped) for a partial command line.
Strings Candidates(const Strings& line) {
  auto t = clitest::BuildTree();
  Strings args{"__complete"};
  args.insert(args.end(), line.begin(), line.end());
  std::ostringstream out;
  auto res = cli::Execute(*t->root, args, out);
  EXPECT_TRUE(res.result.has_value());
  EXPECT_TRUE(t->ran.empty());  // the pre-run hook does not run for completion
  Strings words;
  std::istringstream in(out.str());
  // A line reads "--page\tPage number" and gives "--page". Without a tab, find returns npos and
  // substr keeps the whole line.
  for (std::string l; std::getline(in, l);) words.push_back(l.substr(0, l.find('\t')));
  return words;
}

TEST(Complete, Table) {
  // The last typed word is the one being completed, and an empty one asks for what may come next.
  // An alias is offered when the name itself does not match: "l" gives just "ls", while "li" gives
  // "list". Shorthands show up after a single dash but not after "--".
  const std::pair<Strings, Strings> cases[] = {
      {{""}, {"completion", "config", "data", "help", "logout", "project", "workflow"}},
      {{"con"}, {"config"}},
      {{"proj"}, {"project"}},
      {{"project", "l"}, {"ls"}},
      {{"project", "li"}, {"list"}},
      {{"proj", "s"}, {"switch"}},
      {{"completion", ""}, {"bash", "fish", "powershell", "zsh"}},
      {{"project", "ls", "--p"}, {"--page", "--page-size"}},
      {{"project", "ls", "--output", "json", "--de"}, {"--debug"}},
      {{"workflow", "info", "-"},
       {"--debug", "--help", "-h", "--json", "--no-history", "--output", "--page-size", "--version", "-v"}},
      {{"--output", ""}, {}},                  // a flag value: left to the shell
      {{"--output", "json", "pro"}, {"project"}},
      {{"-v", "pro"}, {"project"}},            // a bool flag takes no value
      {{"workflow", "info", "-v", ""}, {}},    // the local text --version does
      {{"project", "ls", "--output=j"}, {}},
      {{"project", "ls", "--", ""}, {}},
      {{"project", "bogus", ""}, {}},
      {{"data", "cd", ""}, {}},
      {{"help", "project", ""}, {"ls", "switch"}},
      {{"help", "w"}, {"workflow"}},
      {{"sec"}, {}},                           // hidden
      {{"__c"}, {}},
  };
  for (const auto& [line, want] : cases) {
    std::string shown;
    // Quoting keeps an empty last word visible in the failure message.
    for (const auto& w : line) shown += text::Quote(w) + " ";
    EXPECT_EQ(Candidates(line), want) << shown;
  }
}

TEST(Complete, DescriptionsFollowATab) {
  auto t = clitest::BuildTree();
  std::ostringstream out;
  ASSERT_TRUE(cli::Execute(*t->root, {"__complete", "project", "ls", "--pag"}, out).result);
  EXPECT_EQ(out.str(), "--page\tPage number\n--page-size\tPage size\n");
}

TEST(Complete, ScriptsUseTheRootName) {
  auto t = clitest::BuildTree();
  for (const char* shell : {"bash", "zsh", "fish", "powershell"}) {
    std::ostringstream out;
    auto res = cli::Execute(*t->root, {"completion", shell}, out);
    ASSERT_TRUE(res.result.has_value()) << shell;
    // The script has to name both the program it completes and the command it calls back for
    // candidates.
    EXPECT_NE(out.str().find("demo"), std::string::npos) << shell;
    EXPECT_NE(out.str().find("__complete"), std::string::npos) << shell;
  }
  std::ostringstream out;
  EXPECT_FALSE(cli::Execute(*t->root, {"completion", "bash", "extra"}, out).result);
}

}  // namespace
