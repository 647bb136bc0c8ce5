#pragma once
// A small command-line parser: a tree of commands with local and persistent
// (inherited) flags, argument checks, generated help, a `help` command and
// shell completion. It knows nothing of the program that uses it.
//
// Rules:
// - A persistent flag is visible on the command that declares it and on every
//   command below it; a command's own flag of the same name (or shorthand)
//   shadows the inherited one.
// - `--name=value`, `--name value`, `-x value`, `-xvalue`, `-x=value`, bool
//   shorthand groups (`-ab`), and `--` ending the flags are understood.
// - A command without a run function ("group") prints its help and succeeds;
//   it accepts and ignores unknown words. Directly under the root, an
//   unknown first word fails with "unknown command %q for %q" followed by
//   suggestions when some command names are close.
// - `--help`/`-h` on any command prints its help and succeeds without
//   running the pre-run hook or the command.
// - The first persistent pre-run hook found from the command up to the root
//   runs after flag parsing and the argument check, before the run function.
#include <any>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace cli {

class Command;

// What a run function fails with: a message, and the caller's own error
// value carried through untouched.
struct Error {
  std::string message;
  std::any payload;
};
using Result = tl::expected<void, Error>;

inline Result Ok() { return {}; }
inline tl::unexpected<Error> Fail(std::string message, std::any payload = {}) {
  return tl::unexpected<Error>(Error{std::move(message), std::move(payload)});
}

using RunFunc = std::function<Result(Command& cmd, const std::vector<std::string>& args)>;
// Returns an error text when the positional arguments are not acceptable.
using ArgsCheck = std::function<std::optional<std::string>(const Command& cmd, const std::vector<std::string>& args)>;

ArgsCheck NoArgs();          // "unknown command %q for %q" on the first word
ArgsCheck ArbitraryArgs();
ArgsCheck ExactArgs(int n);  // "accepts %d arg(s), received %d"
ArgsCheck MaximumNArgs(int n);  // "accepts at most %d arg(s), received %d"
ArgsCheck MinimumNArgs(int n);  // "requires at least %d arg(s), only received %d"

enum class FlagType { Bool, String, Int, StringArray };

struct Flag {
  std::string name;
  std::string shorthand;  // one character or empty
  FlagType type = FlagType::String;
  std::string usage;
  std::string default_text;  // as shown in help
  bool hidden = false;

  // The value before parsing; Execute resets the parsed state to it.
  bool default_bool = false;
  int64_t default_int = 0;
  std::string default_string;
  std::vector<std::string> default_array;

  // Parsed state. `changed` is true once the flag was given on the command line.
  bool changed = false;
  bool bool_value = false;
  int64_t int_value = 0;
  std::string string_value;
  std::vector<std::string> array_value;
};

class FlagSet {
 public:
  Flag& Bool(std::string name, std::string shorthand, bool def, std::string usage);
  Flag& String(std::string name, std::string shorthand, std::string def, std::string usage);
  Flag& Int(std::string name, std::string shorthand, int64_t def, std::string usage);
  // A repeatable text flag: each use appends its value as given (no
  // splitting at commas).
  Flag& StringArray(std::string name, std::string shorthand, std::vector<std::string> def, std::string usage);

  Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(std::string_view shorthand) const;
  // Puts every flag back to its default value, not changed.
  void Reset();
  const std::vector<std::unique_ptr<Flag>>& All() const { return flags_; }

 private:
  std::vector<std::unique_ptr<Flag>> flags_;
};

class Command {
 public:
  std::string use;  // "ls [path]": the first word is the name
  std::vector<std::string> aliases;
  std::string short_help;
  std::string long_help;
  bool hidden = false;
  RunFunc run;                 // empty for a group
  RunFunc persistent_pre_run;  // empty for all but the root, usually
  ArgsCheck args;              // empty: the default rules above
  // Hand every word after the command's path to the run function as is.
  bool disable_flag_parsing = false;
  // Run without the persistent pre-run hook (the completion helper).
  bool skip_pre_run = false;
  // Free-form marks the program reads in its hooks (the parser ignores them).
  std::map<std::string, std::string> annotations;

  // Whatever the caller wants to attach to the command that runs (the
  // program's per-run context, set by its pre-run hook).
  std::any context;

  Command() = default;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  Command* AddCommand(std::unique_ptr<Command> child);
  const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  // A direct subcommand by name or alias.
  Command* FindChild(std::string_view name_or_alias) const;
  Command* Parent() const { return parent_; }
  Command* Root();
  std::string Name() const;
  // "vorn project ls"
  std::string CommandPath() const;
  bool Runnable() const { return static_cast<bool>(run); }

  FlagSet& LocalFlags() { return local_; }
  FlagSet& PersistentFlags() { return persistent_; }
  const FlagSet& LocalFlags() const { return local_; }
  const FlagSet& PersistentFlags() const { return persistent_; }

  // The flag of that name visible on this command (own local or persistent
  // flag first, then the nearest ancestor's persistent one), or nullptr.
  Flag* LookupFlag(std::string_view name) const;
  // The same by one-character shorthand ("o" for -o).
  Flag* LookupShorthandFlag(std::string_view shorthand) const;
  // Convenience getters; the zero value when the flag does not exist.
  std::string GetString(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  int64_t GetInt(std::string_view name) const;
  std::vector<std::string> GetStringArray(std::string_view name) const;
  bool Changed(std::string_view name) const;

  // Names of the flags given on the command line, in the order they first
  // appeared (filled by Execute on the command that ran).
  const std::vector<std::string>& ChangedFlagOrder() const { return changed_order_; }
  // All flags visible on this command: own local, own persistent, then
  // inherited persistent ones, each name once.
  std::vector<Flag*> VisibleFlags() const;

  // The help text: the long (else short) help, then the usage text.
  std::string HelpText() const;
  // The usage text ("Usage:", aliases, commands, flags).
  std::string UsageText() const;
  // "vorn project ls [path] [flags]"
  std::string UseLine() const;

  // The stream Execute was given (standard output outside Execute); run
  // functions write their normal output here.
  std::ostream& Out() const;

 private:
  friend struct ParserAccess;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  FlagSet local_;
  FlagSet persistent_;
  std::vector<std::string> changed_order_;
  std::ostream* out_ = nullptr;
};

struct ExecuteResult {
  Command* command = nullptr;  // the command the parser found (root when none)
  Result result;
  // Its positional arguments once its flags were parsed (empty when the run
  // stopped before that).
  std::vector<std::string> args;
};

// Parses `args` (without the program name) against the tree under `root`,
// prints help where asked to `out`, runs the hooks and the command.
// Adds the `help` and `completion` commands to the root on first use.
ExecuteResult Execute(Command& root, const std::vector<std::string>& args, std::ostream& out);

// Suggestions for a mistyped subcommand of `cmd`: "\n\nDid you mean
// this?\n\t<name>\n..." or empty when no visible command is close (edit
// distance at most 2, or the typed word is a prefix of the name).
std::string Suggestions(const Command& cmd, std::string_view typed);

// Shell completion scripts for the program named by the root's name; they
// call "<program> __complete <words...> <partial word>".
std::string BashCompletion(const Command& root);
std::string ZshCompletion(const Command& root);
std::string FishCompletion(const Command& root);
std::string PowerShellCompletion(const Command& root);

}  // namespace cli
