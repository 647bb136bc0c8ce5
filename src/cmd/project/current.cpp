// vorn project current: the current project with its region, role, failed
// tasks and billing group.
#include <ostream>

#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/project/shared.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
#include "project/billing.h"

namespace cmd {
namespace {

schema::Spec Spec() {
  return {.command = "project current",
          .description = "Show the current project",
          .output_schema = schema::TypeMap({{"current_project", "string"},
                                            {"project_name", "string"},
                                            {"region", "string"},
                                            {"user_role", "string"},
                                            {"billing_group", "string"},
                                            {"failed_task_count", "integer"},
                                            {"is_arrears", "boolean"}})};
}

// The first two rows are printed even if the payload lacks their keys, with blank values; the
// other five appear only when their key is present.
output::EmitResult RenderCurrentTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  // Uses the default text form, so the integer and boolean members can be printed as well as the
  // strings.
  auto text = [&](const char* key) {
    const jsonv::Value* v = m.find(key);
    return v == nullptr ? std::string() : output::DefaultText(*v);
  };
  output::KVPairs pairs = {{"Current Project", text("current_project")}, {"Project Name", text("project_name")}};
  const std::pair<const char*, const char*> optional_rows[] = {{"Region", "region"},
                                                               {"User Role", "user_role"},
                                                               {"Failed Tasks", "failed_task_count"},
                                                               {"Billing Group", "billing_group"},
                                                               {"Arrears", "is_arrears"}};
  for (const auto& [label, key] : optional_rows) {
    // Presence decides, not the value: a failed_task_count of 0 keeps its row.
    if (m.contains(key)) pairs.emplace_back(label, text(key));
  }
  output::RenderKVTableNoHeader(w, pairs, 80);
  return {};
}

// Makes two requests of unequal weight: the detail has to succeed, while the failed-task count may
// fail without failing the command.
RunResult Current(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kProjectNotLoggedIn));
  const config::Config& cfg = *run.ctx.config;
  client::Client& platform = *run.ctx.client;
  const std::string code = cfg.CurrentProject;
  if (code.empty()) return tl::unexpected(codes::Error(codes::New(codes::kNoProjectSelected)));
  auto detail = project::FetchProjectDetail(platform, code);
  if (!detail) {
    // The order of these tests matters. An error that already has the not-found code passes
    // through unchanged, then ProjectNotFound may turn others into its own error, and what is left
    // is wrapped as a general failure that names the project code.
    if (detail.error().CliCode() == codes::kProjectNotFoundOrNoAccess) return tl::unexpected(codes::Error(detail.error()));
    if (auto missing = ProjectNotFound(detail.error(), code)) return tl::unexpected(std::move(*missing));
    return tl::unexpected(ProjectCodeFailure(codes::kProjectCurrentFailed, "failed to get project detail: " + detail.error().Error(), code));
  }
  // The project's own zone comes first, since the project may lie outside the configured region;
  // the count must be asked for where the project is.
  const std::string zone = !detail->Zone.empty() ? detail->Zone : cfg.CurrentZoneCode();
  auto count = project::FetchFailedTaskCount(platform, code, zone);
  // Stays 0 when the count cannot be fetched. The command still succeeds, and the note written in
  // debug mode tells this case from a true zero.
  int64_t failed = 0;
  if (count) {
    failed = *count;
  } else if (run.ctx.debug) {
    // The error text is sanitized to a single line before it is written, and the flush puts the
    // note out before the result is emitted.
    run.ctx.err() << "[debug] failed to fetch task statistics: "
                  << text::SanitizeText(count.error().Text(), text::Keep::Line) << "\n"
                  << std::flush;
  }
  return Emit(run, project::BuildProjectCurrentOutput(*detail, failed, cfg.Lang),
              {output::WithExitCode(0), output::WithTable(RenderCurrentTable)});
}

}  // namespace

CommandDef ProjectCurrent() {
  return {.use = "current",
          .short_help = "Show the current project",
          .long_help = "Display the currently active project and brief metadata\n(name, region, role, failed task "
                       "count, billing group, arrears status).\n\nExamples:\n  vorn project current\n"
                       "  vorn project current --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Current};
}

}  // namespace cmd
