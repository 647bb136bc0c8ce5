// vorn workflow plan: numbered steps over an ordered list of workflow names,
// each looked up in the current project and then in the public library.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "cmd/workflow/specs.h"
#include "codes/names.h"
#include "output/table.h"
#include "wdl/plan.h"
#include "wdl/resolve.h"

namespace cmd {
namespace {

output::EmitResult RenderWdlPlanTable(std::ostream& w, const jsonv::Value& data) {
  auto steps = wdl::ExtractWdlPlanSteps(data);
  if (!steps || steps->empty()) {
    w << "（无计划步骤）\n";
    return {};
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"Step", "Name", "Intro", "Version", "Tag"};
  std::vector<output::Row> rows;
  for (const auto& s : *steps) rows.push_back({s.step, s.name, s.intro, s.version, s.official_tag});
  output::RenderListTable(w, cfg, rows);
  return {};
}

RunResult RunWdlPlan(const Run& run, const std::string& project, const std::vector<std::string>& names,
                     const std::string& version) {
  client::Client& c = *run.ctx.client;
  const wdl::LookupScope scope = WdlLookupScope(run, project);
  jsonv::Array steps;
  for (size_t i = 0; i < names.size(); ++i) {
    auto found = wdl::FetchWdlInfoResolved(c, scope, names[i], version);
    if (!found) return tl::unexpected(codes::Error(std::move(found.error())));
    const wdl::InfoPayload* payload = *found ? &**found : nullptr;
    steps.push_back(wdl::BuildWdlPlanStep(names[i], "step" + std::to_string(i + 1), payload).ToJSON());
  }
  jsonv::Object payload = jsonv::Object::Record();
  payload.set("wdl_plan", steps);
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithTable(RenderWdlPlanTable),
               output::WithRecords(jsonv::Value(std::move(steps)))});
}

RunResult Plan(const Run& run) {
  auto project = WdlCatalogueProject(run);
  if (!project) return tl::unexpected(std::move(project.error()));
  const std::vector<std::string> names = wdl::CollectWdlNames(run.command.GetStringArray("name"),
                                                              run.command.GetString("names"), run.args);
  if (names.empty()) {
    return tl::unexpected(Fail(codes::kWdlNameMissing, "至少提供一个 WDL 名称（-n / --names / positional）"));
  }
  return RunWdlPlan(run, *project, names, run.command.GetString("version"));
}

}  // namespace

CommandDef WorkflowPlan() {
  CommandDef d = WorkflowPlanDeclaration();
  d.run = Plan;
  return d;
}

}  // namespace cmd
