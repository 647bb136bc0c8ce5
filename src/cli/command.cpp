// The command tree and the argument checks.
#include <iostream>

#include "cli/command.h"
#include "text/quote.h"

namespace cli {

// Builds and walks the tree of commands that parsing, help and completion work on. A parent owns
// its children through unique_ptr and each child keeps a plain pointer back, so the pointer
// returned on adding stays good as siblings are added. Paths, the root and the output stream are
// found by climbing those back pointers. The argument-check factories return closures that give an
// error text, or nullopt to accept.
Command* Command::AddCommand(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

Command* Command::FindChild(std::string_view name_or_alias) const {
  if (name_or_alias.empty()) return nullptr;
  // Names are tried across all children before any alias, so a command's real name wins over an
  // earlier sibling's alias.
  for (const auto& c : children_)
    if (c->Name() == name_or_alias) return c.get();
  for (const auto& c : children_)
    for (const auto& a : c->aliases)
      if (a == name_or_alias) return c.get();
  return nullptr;
}

Command* Command::Root() {
  Command* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

std::string Command::Name() const {
  auto end = use.find(' ');
  return use.substr(0, end);
}

std::string Command::CommandPath() const {
  return parent_ ? parent_->CommandPath() + " " + Name() : Name();
}

std::ostream& Command::Out() const {
  // Execute sets the stream on the root alone, so a subcommand has to climb there to find it.
  const Command* c = this;
  while (c->parent_) c = c->parent_;
  return c->out_ ? *c->out_ : std::cout;
}

ArgsCheck NoArgs() {
  return [](const Command& cmd, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (args.empty()) return std::nullopt;
    return "unknown command " + text::Quote(args[0]) + " for " + text::Quote(cmd.CommandPath());
  };
}

ArgsCheck ArbitraryArgs() {
  return [](const Command&, const std::vector<std::string>&) -> std::optional<std::string> { return std::nullopt; };
}

ArgsCheck ExactArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    // With n = 2 and three words the check yields "accepts 2 arg(s), received 3".
    if (static_cast<int>(args.size()) == n) return std::nullopt;
    return "accepts " + std::to_string(n) + " arg(s), received " + std::to_string(args.size());
  };
}

ArgsCheck MaximumNArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (static_cast<int>(args.size()) <= n) return std::nullopt;
    return "accepts at most " + std::to_string(n) + " arg(s), received " + std::to_string(args.size());
  };
}

ArgsCheck MinimumNArgs(int n) {
  return [n](const Command&, const std::vector<std::string>& args) -> std::optional<std::string> {
    if (static_cast<int>(args.size()) >= n) return std::nullopt;
    return "requires at least " + std::to_string(n) + " arg(s), only received " + std::to_string(args.size());
  };
}

}  // namespace cli
