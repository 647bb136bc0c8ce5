// vorn workflow start: one batch request for the given tasks, and what the
// task service did with each.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "codes/try.h"
#include "output/width.h"
#include "params/json_input.h"
#include "wdl/identifiers.h"
#include "wdl/task_batch.h"

namespace cmd {
namespace {

// Declares and runs workflow start in one pass. The single positional argument is split at commas
// into task IDs, these go out with the project in one batch request, and the answer becomes a
// report that supplies both the payload and the printed text. Each VORN_TRY_ASSIGN step ends Start
// with its error, so a bad project or ID list stops the command before the request is sent.
constexpr const char* kLong =
    "Start the specified WDL workflow task; for batch operations, separate IDs with commas.\n\n"
    "Examples:\n"
    "  vorn workflow start 2085665045460115458\n"
    "  vorn workflow start 2085665045460115458,2085665045460115459";

std::vector<FlagDef> Defs() { return {WdlTaskIDDef(), WdlOutputDef(Shown::FlagOnly)}; }
void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow start",
          .description = "Start the specified WDL workflow task",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"status", "string"}})};
}

RunResult Start(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  // Calling front() on an empty list is undefined behaviour, so a missing argument is turned into
  // empty text and left to RequestedWdlTasks.
  VORN_TRY_ASSIGN(const auto& requested,
                  wdl::RequestedWdlTasks(wdl::SplitCommaIdentifiers(run.args.empty() ? "" : run.args.front())));
  // The flag true asks for a start; the cancel handler in task_batch.cpp passes false to the same
  // function.
  VORN_TRY_ASSIGN(const auto& answer, wdl::SendWdlTaskBatch(*run.ctx.client, project, true, requested));

  const wdl::StartReport report = wdl::BuildWdlStartReport(requested, answer);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", "start");
  payload.set("task_ids", params::TextList(requested));
  payload.set("success", report.success);
  payload.set("failed", report.failed);
  const std::string shown = text::SanitizeText(report.message, text::Keep::Lines) + "\n";
  // The exit code is 0 whenever a report was built, even if it counts failed tasks, so scripts
  // have to read the failed field.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(report.message),
               output::WithTable([shown](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 w << shown;
                 return {};
               })});
}

}  // namespace

CommandDef WorkflowStart() {
  return {.use = "start <task-id>",
          .short_help = "Start the specified WDL workflow task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = Start};
}

}  // namespace cmd
