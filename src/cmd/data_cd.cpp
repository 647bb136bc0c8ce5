// vorn data cd: changes the current remote directory (data_cwd).
#include "cmd/commands.h"
#include "data/ls.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Change the current data directory (data_cwd) in the local config.\n"
    "The path may be absolute (e.g. /Files/...) or relative to the current data\n"
    "directory (bare names, \"..\", \".\"). The target must be an existing directory.\n\n"
    "Examples:\n  vorn data cd /Files/datasets\n  vorn data cd ..\n  vorn data cd ../sibling";

// Describes the one positional argument as the parameter "path", and the output as a flat map from
// key to type name.
schema::Spec Spec() {
  schema::Spec s;
  s.command = "data cd";
  s.description = "Change the current data directory";
  s.parameters = {{.name = "path", .type = "string", .required = true, .description = "Target directory path"}};
  jsonv::Object out;
  out.set("status", "string");
  out.set("message", "string");
  out.set("cwd", "string");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

RunResult Cd(const Run& run) {
  // Calling front() on an empty argument list is undefined, so a missing word becomes an empty
  // string.
  const std::string target = run.args.empty() ? std::string() : run.args.front();
  // The path goes on as typed, without being resolved or checked here. RunCd receives the config,
  // which holds the current directory, and the client, and what it returns is emitted directly.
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
