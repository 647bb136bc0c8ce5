// vorn workflow run: submits a batch of runs of a workflow, one per entity,
// with inputs from -i key=value, a JSON file or a batch input table, and
// reports the new tasks (or the batch code while they are being made).
#include <chrono>

#include "cmd/commands.h"
#include "cmd/task_run_table.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "platform/wait.h"
#include "wdl/run.h"

namespace cmd {
namespace {

// Collects the run options from the command line, hands them to wdl::SubmitRun in one request and
// emits what comes back. RunWorkflow is the entry point that WorkflowRun registers, and Defs
// supplies both the flags and the schema parameters. The project and the user come from the run
// context, not from flags. How the input sources combine is decided in SubmitRun, since the values
// are passed on without any check here.
constexpr const char* kLong =
    "Submit a WDL workflow analysis task.\n\n"
    "Examples:\n"
    "  vorn workflow run -n Hellodemo -j /data/work/sdk_v8_test.json -o /Files/V8test1\n"
    "  vorn workflow run -n echo_hello -e 10010 -i name='168168'\n"
    "  vorn workflow run -n Hellodemo -v 1.1.3 --table /data/work/Hellodemo.xlsx";

std::vector<FlagDef> Defs() {
  return {
      {.name = "entity", .shorthand = "e", .help = "Entity ID"},
      {.name = "input", .shorthand = "i", .kind = FlagKind::StringArray, .help = "Task input as key=value, repeatable"},
      {.name = "json", .shorthand = "j", .help = "Specify task input parameters via a JSON file"},
      {.name = "table", .help = "Specify task input parameters via a table file (.csv/.tsv/.xlsx)"},
      {.name = "version", .shorthand = "v", .help = "Specify the workflow version to run"},
      {.name = "name", .shorthand = "n", .help = "Workflow name"},
      {.name = "output_path", .shorthand = "o", .help = "Specify the task output path"},
  };
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow run",
          .description = "Submit a WDL workflow task",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"task_ids", "array"}})};
}

RunResult RunWorkflow(const Run& run) {
  // Resolved first, so that without a current project nothing is submitted.
  VORN_TRY_ASSIGN(const std::string project, CurrentProject(run.ctx));
  const cli::Command& c = run.command;
  // The options go in by field name, and an error from the submission is returned as it stands.
  // The last argument lends SubmitRun a way to pause: it passes a duration and the lambda waits
  // through the platform layer, so the timing of any waits is left to SubmitRun.
  VORN_TRY_ASSIGN(auto outcome, wdl::SubmitRun(*run.ctx.client,
                                               {.project = project,
                                                .user = run.ctx.config->CurrentUser,
                                                .name = c.GetString("name"),
                                                .version = c.GetString("version"),
                                                .entity = c.GetString("entity"),
                                                .inputs = c.GetStringArray("input"),
                                                .json_file = c.GetString("json"),
                                                .table_file = c.GetString("table"),
                                                .output_path = c.GetString("output_path")},
                                               [](std::chrono::milliseconds d) { platform::WaitFor(d, {}); }));
  // The exit code is 0 whenever the submission returned an outcome, including one that is still
  // pending.
  std::vector<output::Option> opts{output::WithExitCode(0), output::WithTable(RenderTaskRunTable)};
  // pending is text for the user, and empty means there is nothing to add. The task data is
  // emitted in both cases.
  if (!outcome.pending.empty()) opts.push_back(output::WithMessage(outcome.pending));
  return Emit(run, std::move(outcome.result), std::move(opts));
}

}  // namespace

CommandDef WorkflowRun() {
  return {.use = "run",
          .short_help = "Submit a WDL workflow task",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = RunWorkflow};
}

}  // namespace cmd
