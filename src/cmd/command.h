#pragma once
// The one shape of a command: a declaration (use line, help texts, aliases,
// flags, argument rule, schema entry, run function) that the group list in
// groups.cpp attaches to the tree. The shared binding answers --schema and
// --describe and hands the run function one `Run`.
//
//   RunResult Pwd(const Run& run) { ... run.ctx.config ... run.ctx.format ... }
//   CommandDef DataPwd() {
//     return {.use = "pwd", .short_help = "...", .long_help = "...", .args = cli::NoArgs(),
//             .schema = PwdSpec, .run = Pwd};
//   }
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "cli/command.h"
#include "cmd/context.h"
#include "cmd/flag_def.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "output/emit.h"
#include "schema/schema.h"

namespace cmd {

using RunResult = tl::expected<void, codes::Error>;

// Annotation of a command that still runs when the configuration file cannot
// be read (it rewrites the file and needs nothing of the old record); its
// context then holds the default configuration.
inline constexpr const char* kRunsWithoutConfig = "vorn/runs-without-config";

// One run of a command: its context, the command with its parsed flags, and
// its positional arguments.
struct Run {
  Context& ctx;
  const cli::Command& command;
  const std::vector<std::string>& args;
};

using RunFunc = std::function<RunResult(const Run& run)>;

struct CommandDef {
  std::string use{};  // "rm <path>": the first word is the name
  std::vector<std::string> aliases{};
  std::string short_help{};
  std::string long_help{};
  cli::ArgsCheck args{};                     // empty: any arguments
  std::function<void(cli::FlagSet& f)> flags{};  // the command's own flags
  // The schema entry, registered under the command's path; none: --schema
  // and --describe report that no entry is registered.
  std::function<schema::Spec()> schema{};
  // The registry key the command answers --schema/--describe from, when it
  // is not its own path (a command reachable under two paths).
  std::string schema_key{};
  RunFunc run{};
  // Runs with the default configuration when the file cannot be read (a
  // command that rewrites the whole file).
  bool runs_without_config = false;
};

struct GroupDef {
  std::string use{};
  std::string short_help{};
  std::string long_help{};
  std::vector<CommandDef> commands{};
};

// Builds the parser's command of a declaration; `path` is its path below the
// root ("data rm"). Registers the schema entry.
std::unique_ptr<cli::Command> BuildCommand(const CommandDef& def, const std::string& path);
// Adds the group and its commands, in order, to `root`.
void AttachGroup(cli::Command& root, const GroupDef& group);
// Adds a command directly under `root`.
void AttachCommand(cli::Command& root, const CommandDef& def);

// The parser's form of a command's outcome (a CLI error travels as payload).
cli::Result ToCliResult(RunResult r);

// Whether the boolean flag `name` is declared on the command and set.
bool BoolFlag(const cli::Command& command, std::string_view name);

// What ends a run at once with an exit code, with nothing recorded and
// nothing more printed (--version, a schema request for a command without an
// entry). Travels as the payload of the parser's error.
struct ExitNow {
  int code = 0;
};

// Emits the payload in the run's output format on the run's output stream;
// `opts` follow, a later option of the same kind winning.
RunResult Emit(const Run& run, jsonv::Value payload, std::vector<output::Option> opts = {});
// The same for an outcome a library built; a failure to build it is returned.
RunResult Emit(const Run& run, tl::expected<output::Outcome, codes::Error> outcome);

// A CLI error with one "error" detail.
codes::Error Fail(int code, const std::string& error);
// A CLI error with these text details.
codes::Error FailWith(int code, std::initializer_list<std::pair<std::string, std::string>> details);

// An argument check that passes under --schema or --describe and otherwise
// requires exactly n arguments.
cli::ArgsCheck SchemaAwareExactArgs(int n);

}  // namespace cmd
