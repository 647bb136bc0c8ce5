// vorn project detail: one project's details by code (the current one by default).
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/project/shared.h"
#include "codes/names.h"
#include "config/config.h"

namespace cmd {
namespace {

// The flag is not marked as required because Detail falls back to the current project. Flags and
// Spec both read this list, so the command line and the schema stay in step.
std::vector<FlagDef> Defs() { return {{.name = "code", .help = "Project code (defaults to current project)"}}; }

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "project detail",
          .description = "Show details of a project by code",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"code", "string"},          {"name", "string"},
                                            {"type", "string"},          {"region", "string"},
                                            {"foreign_code", "string"},  {"create_time", "string"},
                                            {"update_time", "string"},   {"create_by", "string"},
                                            {"init_time", "string"},     {"storage_quota", "string"},
                                            {"leader", "string"},        {"leader_role", "string"},
                                            {"user_role", "string"},     {"billing_group", "string"},
                                            {"balance", "string"},       {"status", "integer"},
                                            {"enabled", "boolean"},      {"is_3d", "boolean"},
                                            {"is_arrears", "boolean"}})};
}

// Settles the project code first, then makes a single request and emits its result. The config is
// only read: asking for another project does not change the current one. No table function is
// passed to Emit, so this command has no table layout of its own.
RunResult Detail(const Run& run) {
  const config::Config& cfg = *run.ctx.config;
  std::string code = run.command.GetString("code");
  // The flag wins: with --code P1 and the current project P2, P1 is shown.
  if (code.empty()) code = cfg.CurrentProject;
  // True only when both sources are empty, so the request below is never sent without a code.
  if (code.empty()) {
    return tl::unexpected(Fail(codes::kProjectCodeMissing, "no project code provided and no current project set; run 'vorn project "
                                        "switch --id <code>' first"));
  }
  auto detail = project::FetchProjectDetail(*run.ctx.client, code);
  if (!detail) {
    // ProjectNotFound gives a value only for failures it takes as a missing project, and that
    // error then replaces the original. Other failures are returned with their own code and text.
    if (auto missing = ProjectNotFound(detail.error(), code)) return tl::unexpected(std::move(*missing));
    return tl::unexpected(codes::Error(detail.error()));
  }
  return Emit(run, project::BuildProjectDetailOutput(*detail, cfg.Lang), {output::WithExitCode(0)});
}

}  // namespace

CommandDef ProjectDetail() {
  return {.use = "detail",
          .short_help = "Show details of a project",
          .long_help = "Show detailed information of a project by code.\nIf --code is omitted, the current project "
                       "is used.\nCalls GET /project/vornProject/getDetailByCode.\n\nExamples:\n"
                       "  vorn project detail\n  vorn project detail --code P1871461072416366593\n"
                       "  vorn project detail --output json",
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Detail};
}

}  // namespace cmd
