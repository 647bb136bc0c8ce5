// vorn data pwd: shows the current remote directory (data_cwd).
#include "cmd/commands.h"
#include "data/ls.h"

namespace cmd {
namespace {

schema::Spec Spec() {
  return {.command = "data pwd",
          .description = "Print the current data directory",
          .output_schema = schema::TypeMap({{"cwd", "string"}})};
}

// Works from the configuration alone: no client is passed, so the directory shown is the stored
// one and is not looked up remotely.
RunResult Pwd(const Run& run) { return Emit(run, data::RunPwd(*run.ctx.config)); }

}  // namespace

// No flags are set, since the command has none of its own.
CommandDef DataPwd() {
  return {.use = "pwd",
          .short_help = "Print the current data directory",
          .long_help = "Display the current data directory (data_cwd).\n\nExamples:\n  vorn data pwd\n"
                       "  vorn data pwd --output json",
          .args = cli::NoArgs(),
          .schema = Spec,
          .run = Pwd};
}

}  // namespace cmd
