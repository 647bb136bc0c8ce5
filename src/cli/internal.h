#pragma once
// Pieces of the parser shared between its source files.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "cli/command.h"

namespace cli {

// Access to a command's private parse state for the parser's own files.
struct ParserAccess {
  static std::vector<std::string>& ChangedOrder(Command& c) { return c.changed_order_; }
  static void SetOut(Command& root, std::ostream* out) { root.out_ = out; }
};

namespace detail {

inline constexpr std::string_view kCompleteCommand = "__complete";

// The command named by the leading words of `args`, and `args` without those
// words. Flags are skipped on the way, with the value of a flag that takes
// one (as the flags visible at that point tell). `words` are the other
// non-flag words before "--", in order.
struct Found {
  Command* cmd = nullptr;
  std::vector<std::string> rest;
  std::vector<std::string> words;
  bool after_dashes = false;   // "--" was seen
  bool pending_value = false;  // the last argument is a flag still waiting for its value
};
Found FindCommand(Command& root, const std::vector<std::string>& args);

// Parses the flags among `args` against the flags visible on `cmd` and
// returns the positional arguments.
tl::expected<std::vector<std::string>, std::string> ParseFlags(Command& cmd, const std::vector<std::string>& args);

// Sets a flag from its text as given on the command line.
tl::expected<void, std::string> SetFlag(Command& cmd, Flag& flag, std::string_view value);

// "-o, --output" or "--debug".
std::string FlagDisplayName(const Flag& flag);

// Adds the help flag to every command and the help, completion and
// __complete commands to the root, unless they exist already.
void AddBuiltins(Command& root);
std::unique_ptr<Command> NewHelpCommand();
std::unique_ptr<Command> NewCompletionCommand(const std::string& program);
std::unique_ptr<Command> NewCompleteCommand();

// The candidate lines ("word" or "word\tdescription") for completing the
// last element of `args` on the command line formed by the others.
std::vector<std::string> Complete(Command& root, const std::vector<std::string>& args);

// Commands that are listed in help, completion and suggestions.
bool Listed(const Command& c);

}  // namespace detail
}  // namespace cli
