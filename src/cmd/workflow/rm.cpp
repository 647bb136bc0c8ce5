// vorn workflow rm: deletes one version of workflows named by ID or name,
// after checking every target and one confirmation, and reports per target.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/workflow/helpers.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "perm/perm.h"
#include "text/text_util.h"
#include "wdl/errors.h"
#include "wdl/identifiers.h"
#include "wdl/rm.h"

namespace cmd {
namespace {

// Deletes one version of a set of workflows in two passes, so that nothing is removed until every
// target has been prepared and the user has agreed. Rm resolves the project, ResolveWdlRmParams
// turns flags and JSON input into RmParams, and RunWdlRm fetches permissions, prepares, confirms
// and deletes. Failures of single targets gather in one error map that both passes share, and the
// result items are built from it. If at least one target succeeded, EmitWdlRmResults reports them
// all in the chosen format; if all failed, the command returns an error instead.
constexpr const char* kLong =
    "Delete workflow.\n\n"
    "Examples:\n"
    "  vorn workflow rm -i 6a58745c50902677e2e68c27 -w 1.0.0\n"
    "  vorn workflow rm -n my-pipeline -w 1.2.0 --yes\n"
    "  vorn workflow rm -i id1,id2 -n name1 -w 1.0.0 --yes --output ndjson\n"
    "  # Bash/zsh: single quotes outside\n"
    "  vorn workflow rm --json '{\"id\":\"6a58745c50902677e2e68c27\",\"workflow_version\":\"1.0.0\","
    "\"yes\":true}'\n"
    "  # Windows CMD/PowerShell: double quotes outside, inner quotes escaped\n"
    "  vorn workflow rm --json \"{\\\"id\\\":\\\"6a58745c50902677e2e68c27\\\","
    "\\\"workflow_version\\\":\\\"1.0.0\\\",\\\"yes\\\":true}\"\n"
    "  vorn workflow rm --json @workflow_rm.json";

std::vector<FlagDef> Defs() {
  return {
      {.name = "id", .shorthand = "i", .help = "Workflow ID(s), comma-separated for batch delete"},
      {.name = "name", .shorthand = "n", .help = "Workflow name(s), comma-separated for batch delete"},
      {.name = "workflow-version", .shorthand = "w", .help = "Workflow version to delete (required)", .required = true},
      {.name = "yes",
       .shorthand = "y",
       .kind = FlagKind::Bool,
       .help = "Skip interactive confirmation",
       .schema_default = jsonv::Value(false)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow rm",
          .description = "Delete workflow",
          .parameters = Parameters(Defs()),
          .output_schema = WdlBatchOutputSchema({{"action", "string"}},
                                                {{"id", "string"}, {"status", "string"}, {"message", "string"}}),
          .examples = {
              {"Delete by ID", "vorn workflow rm -i 6a58745c50902677e2e68c27 -w 1.0.0 --yes"},
              {"JSON input (Linux/macOS Bash, zsh)",
               R"(vorn workflow rm --json '{"id":"67875fd86fbde8ad7c741bf8","workflow_version":"1.0.2","yes":true}')"},
              {"JSON input (Windows CMD/PowerShell)",
               R"(vorn workflow rm --json "{\"id\":\"67875fd86fbde8ad7c741bf8\",\"workflow_version\":\"1.0.2\",\"yes\":true}")"},
              {"JSON file input (cross-shell)", "vorn workflow rm --json @workflow_rm.json"},
          }};
}

struct RmParams {
  // Holds at least one entry once ResolveWdlRmParams has succeeded, with duplicates already
  // removed.
  std::vector<wdl::RmTarget> targets;
  std::string version;  // as given
  bool yes = false;
};

// Shared by ResolveWdlRmParams and RunWdlRm so that both checks report a missing version in the
// same words.
codes::CliError MissingVersion() {
  return wdl::WdlError(codes::kWdlParameterError, {{"detail_message_zh", "缺少 -w/--workflow-version 参数"},
                                                   {"detail_message_en", "Missing -w/--workflow-version"}});
}

tl::expected<RmParams, codes::CliError> ResolveWdlRmParams(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  PutFlag(values, c, "id");
  PutFlag(values, c, "name");
  PutFlag(values, c, "workflow-version");
  PutFlag(values, c, "yes", Put::IfTrue);
  VORN_TRY_ASSIGN(auto merged, MergeInput(c, values));

  RmParams p;
  // The underscore spelling is tried first, and the first non-empty string wins. With
  // workflow_version "" and workflow-version "1.0.0" the result is 1.0.0. A JSON number is passed
  // over because it is not a string.
  for (const char* key : {"workflow_version", "workflow-version"}) {
    const jsonv::Value* v = merged.find(key);
    if (v != nullptr && v->is_string() && !v->as_string().empty()) {
      p.version = v->as_string();
      break;
    }
  }
  const jsonv::Value* yes = merged.find("yes");
  // Only a JSON boolean true skips the question; the string "true" leaves yes false and the prompt
  // appears.
  p.yes = yes != nullptr && yes->is_bool() && yes->as_bool();

  std::vector<wdl::RmTarget> targets;
  // The second member of a target tells the two kinds apart: true for an ID, false for a name. IDs
  // are queued before names.
  for (auto& id : wdl::WdlRmIdentifiersFromMerged(merged, "id")) targets.push_back({std::move(id), true});
  for (auto& name : wdl::WdlRmIdentifiersFromMerged(merged, "name")) targets.push_back({std::move(name), false});
  p.targets = wdl::DedupeWdlRmTargets(targets);
  // Checked ahead of the version, so a call that gives neither is told about both in one message.
  if (p.targets.empty()) {
    return tl::unexpected(wdl::WdlError(
        codes::kWdlParameterError,
        {{"detail_message_zh", "请使用 -i/--id 或 -n/--name 指定流程，并使用 -w/--workflow-version 指定版本号"},
         {"detail_message_en",
          "Provide workflow ID or name via -i/--id or -n/--name, and version via -w/--workflow-version"}}));
  }
  // Trimming serves the test only. A version of blanks is refused, while one with blanks around it
  // is kept as it was typed.
  if (text::TrimSpace(p.version).empty()) return tl::unexpected(MissingVersion());
  return p;
}

// Asks once for every prepared target; true to go on.
bool Confirmed(const Run& run, const std::vector<wdl::RmTarget>& prepared) {
  // Outside table format the question goes to the error stream, which keeps the prompt out of the
  // JSON or NDJSON on standard output.
  std::ostream& s = run.ctx.format == Format::Table ? run.ctx.out() : run.ctx.err();
  s << "Confirm delete workflow(s) ";
  for (size_t i = 0; i < prepared.size(); ++i) s << (i > 0 ? " " : "") << prepared[i].value;
  // The prompt ends without a newline, so it is flushed explicitly to be visible before the read
  // below waits for an answer.
  s << "? [y/N] " << std::flush;
  if (data::ConfirmYes(ReadWdlConfirmWord(run.ctx.in()))) return true;
  s << "Cancelled\n" << std::flush;
  return false;
}

// Counts the outcomes once, then builds a different shape for each format: one object for JSON, a
// line per target plus a summary for NDJSON, and rows for the table. RunWdlRm does not come here
// when every target has failed.
RunResult EmitWdlRmResults(const Run& run, const std::vector<wdl::RmResultItem>& items) {
  int64_t success = 0;
  for (const auto& it : items) success += it.status == "success" ? 1 : 0;
  // The size is unsigned, so it is cast before the subtraction to keep the arithmetic signed.
  const int64_t failed = static_cast<int64_t>(items.size()) - success;
  const std::string message =
      "Total: " + std::to_string(success) + " succeeded, " + std::to_string(failed) + " failed";
  // Nonzero only for a mixed outcome: 2 successes and 1 failure give 9, while 3 successes give 0.
  const int64_t mixed = success > 0 && failed > 0 ? 9 : 0;

  jsonv::Array list;
  std::vector<WdlBatchResultRow> rows;
  for (const auto& it : items) {
    jsonv::Object o = jsonv::Object::Record();
    o.set("id", it.id);
    o.set("status", it.status);
    o.set("message", it.message);
    list.push_back(jsonv::Value(std::move(o)));
    rows.push_back({it.id, it.status, it.message});
  }
  jsonv::Object summary = jsonv::Object::Map();
  summary.set("success", static_cast<long long>(success));
  summary.set("failed", static_cast<long long>(failed));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("action", "rm");
  payload.set("items", jsonv::Value(std::move(list)));
  payload.set("summary", jsonv::Value(std::move(summary)));

  if (run.ctx.format == Format::Json) {
    return Emit(run, jsonv::Value(std::move(payload)), {output::WithExitCode(mixed), output::WithMessage(message)});
  }
  if (run.ctx.format == Format::Ndjson) {
    std::vector<output::RecordLine> lines;
    jsonv::Array failed_items;
    for (const auto& it : items) {
      // Any status other than exactly "success" counts as a failure, the same test that the count
      // above uses.
      const bool ok = it.status == "success";
      jsonv::Object data = jsonv::Object::Map();
      data.set("id", it.id);
      data.set("status", it.status);
      output::RecordLine line;
      line.data = jsonv::Value(std::move(data));
      line.exit_code = ok ? 0 : 1;
      // A successful line carries "-" in place of its message; a failed one carries the error text
      // and exit code 1.
      line.message = ok ? "-" : it.message;
      lines.push_back(std::move(line));
      // Failures are listed a second time for the summary, so a reader of the last part alone can
      // see which targets failed and why.
      if (!ok) {
        jsonv::Object f = jsonv::Object::Map();
        f.set("id", it.id);
        f.set("message", it.message);
        failed_items.push_back(jsonv::Value(std::move(f)));
      }
    }
    // The main value is an empty object here because the content travels in the records and the
    // summary.
    return Emit(run, jsonv::Value(jsonv::Object::Map()),
                {output::WithExitCode(mixed), output::WithMessage(message), output::WithRecords(std::move(lines)),
                 output::WithSummary(static_cast<int64_t>(items.size()), success, failed),
                 output::WithSummaryFailedItems(std::move(failed_items))});
  }
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(message),
               output::WithTable([rows](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
                 RenderWdlBatchResultTable(w, "ID", rows);
                 return {};
               })});
}

RunResult RunWdlRm(const Run& run, const RmParams& p) {
  if (text::TrimSpace(p.version).empty()) return tl::unexpected(MissingVersion());
  client::Client& c = *run.ctx.client;
  const config::Config& cfg = *run.ctx.config;
  // Fetched once and reused for every target. Without permissions no target is even prepared, so
  // the whole command ends here.
  auto perms = perm::FetchUserPerm(c, cfg.CurrentProject);
  if (!perms) {
    return tl::unexpected(wdl::WdlError(codes::kWdlPermissionDenied,
                                        {{"detail_message_zh", "查询用户权限失败"},
                                         {"detail_message_en", "Failed to query user permissions"},
                                         {"error", perms.error().Text()}}));
  }

  // Keyed by the target's text; a later error for the same key replaces the earlier one.
  wdl::RmErrors errors;
  std::vector<std::pair<wdl::RmTarget, jsonv::Object>> prepared;
  for (const auto& t : p.targets) {
    auto row = wdl::PrepareWdlRmTarget(c, cfg, *perms, t, p.version);
    if (row) {
      // Each row returned by the preparation stays with its target, because the delete pass needs
      // both.
      prepared.emplace_back(t, std::move(*row));
    } else {
      errors.insert_or_assign(t.value, std::move(row.error()));
    }
  }
  // The question covers only targets that passed preparation. If none did, it is skipped and
  // control falls through to the error reporting.
  if (!p.yes && !prepared.empty()) {
    std::vector<wdl::RmTarget> asked;
    for (const auto& [t, row] : prepared) asked.push_back(t);
    // A refusal returns before the first delete call.
    if (!Confirmed(run, asked)) return {};
  }
  for (const auto& [t, row] : prepared) {
    // A failed delete is recorded and the loop goes on, so one bad target does not hold back the
    // rest.
    if (auto done = wdl::DeleteValidatedWdl(c, cfg, row, t, p.version); !done) {
      errors.insert_or_assign(t.value, std::move(done.error()));
    }
  }

  // Built from the full target list, not from prepared, so targets that were turned down in the
  // first pass are reported too.
  const auto items = wdl::BuildWdlRmResultItems(p.targets, errors);
  std::vector<std::string> failed;
  for (const auto& it : items) {
    if (it.status != "success") failed.push_back(it.id);
  }
  // Any success leads to the batch report: 2 failures out of 3 are reported, 3 out of 3 are not.
  // The second test covers an empty list, where 0 < 0 is false.
  if (failed.size() < items.size() || failed.empty()) return EmitWdlRmResults(run, items);
  // A single failure returns its own error unchanged. This relies on the item's id being the text
  // used as the key, since at throws for an unknown key.
  if (failed.size() == 1) return tl::unexpected(errors.at(failed.front()));
  std::string joined;
  for (const auto& id : failed) joined += (joined.empty() ? "" : ", ") + id;
  return tl::unexpected(wdl::WdlError(codes::kWdlListFailed,
                                      {{"detail_message_zh", "流程 " + joined + " 的版本 " + p.version + " 不存在"},
                                       {"detail_message_en", "Workflow(s) " + joined + " version " + p.version +
                                                                 " not found"}}));
}

RunResult Rm(const Run& run) {
  // Run for its check alone: the project value is dropped, but a failure ends the command before
  // the input is read.
  VORN_TRY(CatalogueProject(run.ctx));
  VORN_TRY_ASSIGN(const auto& p, ResolveWdlRmParams(run.command));
  return RunWdlRm(run, p);
}

}  // namespace

CommandDef WorkflowRm() {
  return {.use = "rm [OPTIONS]",
          .short_help = "Delete workflow",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Rm};
}

}  // namespace cmd
