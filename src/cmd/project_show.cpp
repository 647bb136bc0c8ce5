// vorn project current and vorn project detail.
#include <cstdio>

#include "client/client.h"
#include "cmd/project_cmds.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/width.h"
#include "output/text_form.h"
#include "project/billing.h"
#include "project/detail.h"
#include "schema/schema.h"

namespace cmd {

namespace {

// Puts the message and the project code into the error details, so the user can see which project
// failed even when the code came from the config and not from the command line.
codes::Error CodeFailure(int code, std::string error, const std::string& project_code) {
  jsonv::Object details;
  details.set("error", std::move(error));
  details.set("code", project_code);
  return codes::Error(codes::New(code, std::move(details)));
}

// Prints the project and its name in every table, then the optional fields that the payload
// contains. Rows are matched by key, so the keys here must agree with those set by
// project::BuildProjectCurrentOutput.
output::EmitResult RenderProjectCurrentTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  // Uses DefaultText instead of a string test because the payload also holds an integer count and
  // a boolean; an absent key gives an empty cell.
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
  // The test is for presence, not content: a key that exists with an empty value still gets its
  // row, while an absent key leaves no row behind. The array order is the display order.
  for (const auto& [label, key] : optional_rows) {
    if (m.contains(key)) pairs.emplace_back(label, text(key));
  }
  output::RenderKVTableNoHeader(w, pairs, 80);
  return {};
}

// Reads the current project code from the config, fetches its details, then adds the failed-task
// count. The details are required and their failure ends the command; the count is optional.
RunResult RunProjectCurrent(Context& ctx, const cli::Command& c) {
  if (auto a = RequireAuth(&ctx, 41104); !a) return tl::unexpected(a.error());
  if (!ctx.config) return tl::unexpected(Fail(41101, "config not loaded"));
  const config::Config& cfg = *ctx.config;
  const std::string code = cfg.CurrentProject;
  if (code.empty()) return tl::unexpected(codes::Error(codes::New(41102)));
  if (!ctx.client) return tl::unexpected(Fail(99999, "http client not available in context"));
  auto detail = project::FetchProjectDetail(ctx.client.get(), code);
  if (!detail) {
    // The order of these cases matters. An error that already has code 41303 passes through with
    // its own details, other errors recognised as not found are turned into 41303 with the project
    // code, and the remainder become 41101 with the original message appended.
    if (detail.error().CliCode() == 41303) return tl::unexpected(codes::Error(detail.error()));
    if (project::IsProjectNotFoundError(detail.error())) return tl::unexpected(CodeFailure(41303, "project not found or no access", code));
    return tl::unexpected(CodeFailure(41101, "failed to get project detail: " + detail.error().Error(), code));
  }
  // The count is asked for in the project's own region, which can differ from the current one; the
  // current region is used when the details name none.
  const std::string zone = !detail->Zone.empty() ? detail->Zone : cfg.CurrentZoneCode();
  auto count = project::FetchFailedTaskCount(ctx.client.get(), code, zone);
  // A failed count does not fail the command. The value stays 0 and the reason goes to stderr in
  // debug mode, which keeps it out of the regular output. A shown 0 can therefore mean that the
  // count could not be fetched.
  int64_t failed = 0;
  if (count) {
    failed = *count;
  } else if (ctx.debug) {
    std::fprintf(stderr, "[debug] failed to fetch task statistics: %s\n",
                 output::SanitizeText(count.error().Text(), output::Keep::Line).c_str());
  }
  return output::Emit(project::BuildProjectCurrentOutput(*detail, failed, cfg.Lang),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0),
                       output::WithTable(RenderProjectCurrentTable)});
}

// Works on --code when given and otherwise on the current project. Unlike RunProjectCurrent it
// fetches no failed-task count, and errors other than not found are returned unchanged instead of
// being wrapped.
RunResult RunProjectDetail(Context& ctx, const cli::Command& c) {
  if (!ctx.config) return tl::unexpected(Fail(41302, "config not loaded"));
  const config::Config& cfg = *ctx.config;
  std::string code = c.GetString("code");
  // The two tests run in sequence: the first fills an empty flag from the config, the second fires
  // when that was empty too, so the request below has a non-empty code.
  if (code.empty()) code = cfg.CurrentProject;
  if (code.empty()) {
    return tl::unexpected(Fail(41302, "no project code provided and no current project set; run 'vorn project switch "
                                      "--id <code>' first"));
  }
  if (!ctx.client) return tl::unexpected(Fail(99999, "http client not available in context"));
  auto detail = project::FetchProjectDetail(ctx.client.get(), code);
  if (!detail) {
    // Not-found errors are rebuilt so that the details carry the code that was looked up, which
    // may have come from the config without the user typing it.
    if (project::IsProjectNotFoundError(detail.error())) return tl::unexpected(CodeFailure(41303, "project not found or no access", code));
    return tl::unexpected(codes::Error(detail.error()));
  }
  // No table renderer is passed here, so the layout of the long field list is left to
  // output::Emit.
  return output::Emit(project::BuildProjectDetailOutput(*detail, cfg.Lang),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0)});
}

}  // namespace

std::unique_ptr<cli::Command> NewProjectCurrentCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "current";
  c->short_help = "Show the current project";
  c->long_help =
      "Display the currently active project and brief metadata\n(name, region, role, failed task count, billing group, "
      "arrears status).\n\nExamples:\n  vorn project current\n  vorn project current --output json";
  c->args = cli::ArbitraryArgs();
  c->run = Bind([](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Answers schema and describe requests first, so they work even when no current project is
    // set.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunProjectCurrent(ctx, cmd);
  });
  return c;
}

// Builds the detail command. The default for --code is an empty string, which RunProjectDetail
// reads as a request for the current project.
std::unique_ptr<cli::Command> NewProjectDetailCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "detail";
  c->short_help = "Show details of a project";
  c->long_help =
      "Show detailed information of a project by code.\nIf --code is omitted, the current project is used.\n"
      "Calls GET /project/vornProject/getDetailByCode.\n\nExamples:\n  vorn project detail\n"
      "  vorn project detail --code P1871461072416366593\n  vorn project detail --output json";
  c->args = cli::ArbitraryArgs();
  c->LocalFlags().String("code", "", "", "Project code (defaults to current project)");
  c->run = Bind([](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Must stay ahead of RunProjectDetail, which would otherwise demand a config and a project
    // code just to print the schema.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunProjectDetail(ctx, cmd);
  });
  return c;
}

// Registers both specs under the full command path. The field lists are kept by hand next to the
// output builders in the project namespace, so a field added there has to be added here as well.
void RegisterProjectShowSchemas() {
  // Turns name and type pairs into a flat map, for example {"region", "string"} into region:
  // "string". Both commands share it for their output schemas.
  auto types = [](std::initializer_list<std::pair<const char*, const char*>> fields) {
    jsonv::Object m = jsonv::Object::Map();
    for (const auto& [k, t] : fields) m.set(k, t);
    return jsonv::Value(std::move(m));
  };
  schema::Spec current;
  current.command = "project current";
  current.description = "Show the current project";
  current.output_schema = types({{"current_project", "string"}, {"project_name", "string"}, {"region", "string"},
                                 {"user_role", "string"}, {"billing_group", "string"},
                                 {"failed_task_count", "integer"}, {"is_arrears", "boolean"}});
  schema::Register("project current", std::move(current));

  schema::Spec detail;
  detail.command = "project detail";
  detail.description = "Show details of a project by code";
  detail.parameters = {{"code", "string", false, "Project code (defaults to current project)", {}, {}, ""}};
  // storage_quota, balance and the time fields are declared as strings; the sole integer is
  // status, and the three flags are booleans.
  detail.output_schema =
      types({{"code", "string"}, {"name", "string"}, {"type", "string"}, {"region", "string"},
             {"foreign_code", "string"}, {"create_time", "string"}, {"update_time", "string"},
             {"create_by", "string"}, {"init_time", "string"}, {"storage_quota", "string"}, {"leader", "string"},
             {"leader_role", "string"}, {"user_role", "string"}, {"billing_group", "string"}, {"balance", "string"},
             {"status", "integer"}, {"enabled", "boolean"}, {"is_3d", "boolean"}, {"is_arrears", "boolean"}});
  schema::Register("project detail", std::move(detail));
}

}  // namespace cmd
