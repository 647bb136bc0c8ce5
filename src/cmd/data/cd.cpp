// vorn data cd: changes the current remote directory (data_cwd).
#include "cmd/commands.h"
#include "data/ls.h"

namespace cmd {
namespace {

// Declares the cd command as a CommandDef, whose schema and run fields point at the two functions
// here. The handler takes the target from the arguments, lets data::RunCd do the change and passes
// its result to Emit.
constexpr const char* kLong =
    "Change the current data directory (data_cwd) in the local config.\n"
    "The path may be absolute (e.g. /Files/...) or relative to the current data\n"
    "directory (bare names, \"..\", \".\"). The target must be an existing directory.\n\n"
    "Examples:\n  vorn data cd /Files/datasets\n  vorn data cd ..\n  vorn data cd ../sibling";

schema::Spec Spec() {
  return {.command = "data cd",
          .description = "Change the current data directory",
          .parameters = {{.name = "path", .type = "string", .required = true, .description = "Target directory path"}},
          .output_schema = schema::TypeMap({{"status", "string"}, {"message", "string"}, {"cwd", "string"}})};
}

// An empty argument list gives an empty target, since front() on an empty vector is undefined.
// Config and client are dereferenced here, so both must be set before the handler runs.
RunResult Cd(const Run& run) {
  const std::string target = run.args.empty() ? std::string() : run.args.front();
  return Emit(run, data::RunCd(*run.ctx.config, *run.ctx.client, target));
}

}  // namespace

CommandDef DataCd() {
  return {.use = "cd <path>",
          .short_help = "Change the current data directory",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Cd};
}

}  // namespace cmd
