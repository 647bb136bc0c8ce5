// vorn workflow start and vorn workflow cancel: one batch request for the
// given tasks, and what the task service did with each.
#include <ostream>
#include <set>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/workflow/helpers.h"
#include "cmd/workflow/specs.h"
#include "codes/names.h"
#include "output/width.h"
#include "wdl/identifiers.h"
#include "wdl/task_batch.h"

namespace cmd {
namespace {

// Provides the handlers for start and cancel and attaches them to the declarations made in
// specs_runs.cpp. Both resolve the project, reduce the given IDs through Requested, send one batch
// request and turn the answer into a payload plus a table. Cancel first asks which tasks exist and
// sends only those, then reports on the full requested list. Any failed step returns its error at
// once, so later requests are not made.
jsonv::Value TextArray(const std::vector<std::string>& texts) {
  jsonv::Array a;
  for (const auto& t : texts) a.emplace_back(t);
  return jsonv::Value(std::move(a));
}

// An input with no usable ID, such as a lone comma, becomes an error here, so the code after it
// can count on at least one ID.
tl::expected<std::vector<std::string>, codes::CliError> Requested(const std::vector<std::string>& ids) {
  auto requested = wdl::DedupeNonEmptyStrings(ids);
  if (requested.empty()) return tl::unexpected(codes::New(codes::kWdlTaskParameter));
  return requested;
}

RunResult Start(const Run& run) {
  auto project = WdlCatalogueProject(run);
  if (!project) return tl::unexpected(std::move(project.error()));
  auto requested = Requested(wdl::SplitCommaIdentifiers(run.args.empty() ? "" : run.args.front()));
  if (!requested) return tl::unexpected(std::move(requested.error()));
  // True selects start, false selects cancel. Project and requested are dereferenced only after
  // their error checks above.
  auto answer = wdl::SendWdlTaskBatch(*run.ctx.client, *project, true, *requested);
  if (!answer) return tl::unexpected(std::move(answer.error()));

  const wdl::StartReport report = wdl::BuildWdlStartReport(*requested, *answer);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", "start");
  payload.set("task_ids", TextArray(*requested));
  payload.set("success", report.success);
  payload.set("failed", report.failed);
  const std::string shown = text::SanitizeText(report.message, text::Keep::Lines) + "\n";
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(report.message),
               output::WithTable([shown](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 w << shown;
                 return {};
               })});
}

// Puts the name flag into the values first, then lets MergeInput combine them with the JSON input,
// so task numbers from either source pass through the same extraction and the same check for an
// empty list.
tl::expected<std::vector<std::string>, codes::CliError> ResolveWdlCancelParams(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  PutFlag(values, c, "name");
  auto merged = MergeInput(c, values);
  if (!merged) return tl::unexpected(std::move(merged.error()));
  return Requested(wdl::WdlRmIdentifiersFromMerged(*merged, "name"));
}

RunResult Cancel(const Run& run) {
  auto project = WdlCatalogueProject(run);
  if (!project) return tl::unexpected(std::move(project.error()));
  auto requested = ResolveWdlCancelParams(run.command);
  if (!requested) return tl::unexpected(std::move(requested.error()));
  client::Client& c = *run.ctx.client;
  auto parts = wdl::PartitionWdlCancelTasks(c, *project, *requested);
  if (!parts) return tl::unexpected(std::move(parts.error()));
  // With no existing task there is nothing to send, so the command ends in an error naming the
  // missing ones. If some exist, the missing ones do not stop the rest.
  if (parts->existing.empty()) return tl::unexpected(wdl::NoWdlTaskExists(parts->missing));
  auto answer = wdl::SendWdlTaskBatch(c, *project, false, parts->existing);
  if (!answer) return tl::unexpected(std::move(answer.error()));

  std::set<std::string> unmatched;
  for (const auto& u : answer->unmatched) unmatched.insert(u.task_id);
  // Items are built from the requested IDs, with the missing and unmatched ones passed along, so
  // tasks that were never sent can still be reported.
  const auto items = wdl::BuildWdlCancelResultItems(*requested, parts->missing, unmatched);
  std::vector<WdlBatchResultRow> rows;
  jsonv::Array list;
  int64_t success = 0;
  for (const auto& it : items) {
    rows.push_back({it.task_id, it.status, it.message});
    success += it.status == "success" ? 1 : 0;
    jsonv::Object o = jsonv::Object::Record();
    o.set("task_id", it.task_id);
    o.set("status", it.status);
    o.set("message", it.message);
    list.push_back(jsonv::Value(std::move(o)));
  }
  // Whatever status is not exactly "success" counts as failed: three items with two successes give
  // 2 and 1, and the two figures add up to the number of items.
  const int64_t failed = static_cast<int64_t>(items.size()) - success;
  jsonv::Object summary = jsonv::Object::Map();
  summary.set("success", static_cast<long long>(success));
  summary.set("failed", static_cast<long long>(failed));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", "cancel");
  payload.set("task_ids", TextArray(*requested));
  payload.set("items", jsonv::Value(std::move(list)));
  payload.set("summary", jsonv::Value(std::move(summary)));
  // The exit code stays 0 even when some tasks failed; the message and the summary carry that
  // news.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithMessage("Total: " + std::to_string(success) + " succeeded, " + std::to_string(failed) +
                                   " failed"),
               output::WithTable([rows](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 RenderWdlBatchResultTable(w, "Task ID", rows);
                 return {};
               })});
}

}  // namespace

// Start from the shared declaration and add only the handler, so help, flags and schema have one
// source.
CommandDef WorkflowStart() {
  CommandDef d = WorkflowStartDeclaration();
  d.run = Start;
  return d;
}

CommandDef WorkflowCancel() {
  CommandDef d = WorkflowCancelDeclaration();
  d.run = Cancel;
  return d;
}

}  // namespace cmd
