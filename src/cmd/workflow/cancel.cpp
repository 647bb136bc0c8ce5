// vorn workflow cancel: the given task numbers that exist, cancelled in one
// batch request, and the outcome of each number asked for.
#include <ostream>
#include <set>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/workflow/helpers.h"
#include "codes/try.h"
#include "params/json_input.h"
#include "wdl/identifiers.h"
#include "wdl/task_batch.h"

namespace cmd {
namespace {

// The flag's help text; the schema entry for --json has its own wording in Defs.
constexpr const char* kCancelName = "Task number(s), comma-separated for batch cancel";
// The batch example in its two quotings, this one for shells that take single quotes and the next
// for those that need escaped double quotes. LongHelp and Spec both print these constants, so a
// change to the sample input shows in the help and in the schema together.
constexpr const char* kCancelSingleQuoted =
    R"(vorn workflow cancel --json '{"name":["W202609020000015","W202609020000016"]}')";
constexpr const char* kCancelDoubleQuoted =
    R"(vorn workflow cancel --json "{\"name\":[\"W202609020000015\",\"W202609020000016\"]}")";

// The first piece is made a std::string so that + can join the shared example constants, which are
// plain char pointers.
std::string LongHelp() {
  return std::string("Cancel workflow task.\n\n"
                     "Examples:\n"
                     "  vorn workflow cancel -n W202609020000015\n\n"
                     "  # JSON input in Linux and macOS shells: single quotes outside\n  ") +
         kCancelSingleQuoted + "\n\n  # Windows CMD/PowerShell: double quotes outside, inner quotes escaped\n  " +
         kCancelDoubleQuoted +
         "\n\n  # A JSON file works in every shell (recommended)\n"
         "  vorn workflow cancel --json @cancel_tasks.json";
}

// The one list behind both Flags and the schema's parameters. Task numbers given by -n and by JSON
// end up under the same key, "name".
std::vector<FlagDef> Defs() {
  return {{.name = "name", .shorthand = "n", .help = kCancelName},
          WdlOutputDef(Shown::FlagOnly),
          {.name = "json",
           .shown = Shown::ParameterOnly,
           .description = R"(Batch cancel via {"name":[...]}; supports inline JSON, @file, stdin)"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow cancel",
          .description = "Cancel workflow task",
          .parameters = Parameters(Defs()),
          .output_schema = WdlBatchOutputSchema({{"action", "string"}, {"task_ids", "array"}},
                                                {{"task_id", "string"}, {"status", "string"}, {"message", "string"}}),
          .examples = {
              {"Cancel by task number", "vorn workflow cancel -n W202609020000015"},
              {"JSON input (Linux/macOS Bash, zsh)", kCancelSingleQuoted},
              {"JSON input (Windows CMD/PowerShell)", kCancelDoubleQuoted},
              {"JSON file input (cross-shell)", "vorn workflow cancel --json @cancel_tasks.json"},
          }};
}

// The flag is entered first and then merged with the --json input, so the identifiers are read
// from one object whichever way they came. RequestedWdlTasks has the last word and may turn the
// list into an error, which goes to Cancel unchanged.
tl::expected<std::vector<std::string>, codes::CliError> ResolveWdlCancelParams(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  PutFlag(values, c, "name");
  VORN_TRY_ASSIGN(const auto& merged, MergeInput(c, values));
  return wdl::RequestedWdlTasks(wdl::WdlRmIdentifiersFromMerged(merged, "name"));
}

// Project, input, existence check and batch request run in this order, and each VORN_TRY_ASSIGN
// returns its error at once, so nothing is cancelled unless the earlier steps went through.
RunResult Cancel(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  VORN_TRY_ASSIGN(const auto& requested, ResolveWdlCancelParams(run.command));
  client::Client& c = *run.ctx.client;
  VORN_TRY_ASSIGN(const auto& parts, wdl::PartitionWdlCancelTasks(c, project, requested));
  // With no number left to cancel the run ends as an error before the batch request. With at least
  // one, the missing numbers travel on to the result items instead.
  if (parts.existing.empty()) return tl::unexpected(wdl::NoWdlTaskExists(parts.missing));
  VORN_TRY_ASSIGN(const auto& answer, wdl::SendWdlTaskBatch(c, project, false, parts.existing));

  // Gathered into a set because the answer gives records while the result builder needs only the
  // ids.
  std::set<std::string> unmatched;
  for (const auto& u : answer.unmatched) unmatched.insert(u.task_id);
  const auto items = wdl::BuildWdlCancelResultItems(requested, parts.missing, unmatched);
  // Table rows and JSON items are filled in the same pass, so both show the same outcomes in the
  // same order.
  std::vector<WdlBatchResultRow> rows;
  jsonv::Array list;
  int64_t success = 0;
  for (const auto& it : items) {
    rows.push_back({it.task_id, it.status, it.message});
    // Only the exact text "success" counts, the same test RenderWdlBatchResultTable makes, so the
    // message and the table's total agree.
    success += it.status == "success" ? 1 : 0;
    jsonv::Object o = jsonv::Object::Record();
    o.set("task_id", it.task_id);
    o.set("status", it.status);
    o.set("message", it.message);
    list.push_back(jsonv::Value(std::move(o)));
  }
  // Derived, not counted, so the two figures add up to the number of items: three items with two
  // successes give 1.
  const int64_t failed = static_cast<int64_t>(items.size()) - success;
  jsonv::Object summary = jsonv::Object::Map();
  summary.set("success", static_cast<long long>(success));
  summary.set("failed", static_cast<long long>(failed));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", "cancel");
  // The numbers asked for, not just the ones that were sent.
  payload.set("task_ids", params::TextList(requested));
  payload.set("items", jsonv::Value(std::move(list)));
  payload.set("summary", jsonv::Value(std::move(summary)));
  // The exit code is 0 even when some numbers failed; a script has to read summary.failed to
  // notice.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithMessage("Total: " + std::to_string(success) + " succeeded, " + std::to_string(failed) +
                                   " failed"),
               output::WithTable([rows](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 // Draws from the lambda's own copy of the rows and ignores the payload.
                 RenderWdlBatchResultTable(w, "Task ID", rows);
                 return {};
               })});
}

}  // namespace

CommandDef WorkflowCancel() {
  return {.use = "cancel [OPTIONS]",
          .short_help = "Cancel workflow task",
          .long_help = LongHelp(),
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Cancel};
}

}  // namespace cmd
