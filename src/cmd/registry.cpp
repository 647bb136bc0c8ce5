/*
 * Collects registration functions while static objects are set up and later runs them, sorted by
 * name, on a fresh root command to build the tree.
 */
#include "cmd/registry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cmd/root.h"

namespace cmd {

namespace {
struct Step {
  std::string name;
  RegisterFunc fn;
};

// A local static is created on first use, so a Registrar in another source file can add to it
// whatever the initialization order.
std::vector<Step>& Steps() {
  static std::vector<Step> steps;
  return steps;
}
}  // namespace

Registrar::Registrar(const char* name, RegisterFunc fn) { Steps().push_back({name, fn}); }

cli::Command& Group(cli::Command& root, const char* use, const char* short_help) {
  std::string name(use);
  // "switch <region>" is looked up as "switch".
  name = name.substr(0, name.find(' '));
  if (cli::Command* existing = root.FindChild(name)) {
    if (existing->short_help.empty()) existing->short_help = short_help;
    return *existing;
  }
  auto group = std::make_unique<cli::Command>();
  group->use = use;
  group->short_help = short_help;
  return *root.AddCommand(std::move(group));
}

std::unique_ptr<cli::Command> BuildRoot() {
  auto root = NewRootCommand();
  // Sorting a copy leaves the registered list unchanged.
  std::vector<Step> steps = Steps();
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.name < b.name; });
  for (const Step& s : steps) s.fn(*root);
  return root;
}

}  // namespace cmd
