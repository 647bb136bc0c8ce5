#pragma once
// A small command tree shaped like a real program's, for the parser tests.
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"

namespace clitest {

struct Tree {
  std::unique_ptr<cli::Command> root;
  // What happened during the last Execute.
  std::vector<std::string> ran;  // "hook:<path>", "run:<path>"
  std::vector<std::string> args;
  bool hook_fails = false;
};

// demo (runnable, prints its help; hook on the root)
//   global: --debug, --output, --json, --version/-v, --no-history, --page-size (int)
//   project (group, alias proj): ls (alias list; --page/-p int, --tag StringArray, -a/-b bools), switch (NoArgs)
//   config (group): get (ExactArgs 1), set (ExactArgs 2)
//   workflow (group): info (--version/-v text), run (--json/-j text), tasks (--output/-o text), plan (any)
//   data (group): cd (ExactArgs 1), ls (MaximumNArgs 1), push (ArbitraryArgs)
//   secret (hidden, runnable), logout (runnable, default checks)
std::unique_ptr<Tree> BuildTree();

}  // namespace clitest
