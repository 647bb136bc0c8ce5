// vorn analysis log: an offline task's shell run log.
#include <ostream>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "codes/try.h"
#include "task/logs.h"

namespace cmd {
namespace {

// Fetches one task's shell log and emits it with the task ID. Here the log is the result itself,
// so a failed fetch fails the command. Defs feeds both the flag set and the schema parameters,
// which keeps the two in step.
constexpr const char* kLong =
    "Query runtime logs of an offline analysis task.\n\n"
    "Examples:\n"
    "  vorn analysis log 2085665045460115458\n"
    "  vorn analysis log 2085665045460115458 --output json";

std::vector<FlagDef> Defs() {
  return {{.name = "task-id", .help = "Task ID", .shown = Shown::ParameterOnly, .required = true}, AnalysisOutputDef()};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "analysis log",
          .description = "Query runtime logs of a personalized analysis offline task (shell logs)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"log", "string"}})};
}

RunResult Log(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CurrentProject(run.ctx));
  // The ID comes from the positional argument, which SchemaAwareExactArgs(1) requires; the task-id
  // entry in Defs describes it for the schema.
  const std::string& id = run.args.front();
  VORN_TRY_ASSIGN(const auto& log, task::FetchShellLogs(*run.ctx.client, id, project));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", id);
  payload.set("log", log);
  auto table = [text = run.ctx.Shown(log)](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    // True prints the heading even for an empty log, so the user sees that the log was read and
    // holds nothing.
    WriteRunLog(w, text, true);
    return {};
  };
  return Emit(run, payload, {output::WithExitCode(0), output::WithTable(table)});
}

}  // namespace

CommandDef AnalysisLog() {
  return {.use = "log <task-id>",
          .short_help = "Query runtime logs of an offline analysis task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = Log};
}

}  // namespace cmd
