// vorn workflow plan: numbered steps over an ordered list of workflow names,
// each looked up in the current project and then in the public library.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "codes/names.h"
#include "codes/try.h"
#include "output/table.h"
#include "wdl/plan.h"
#include "wdl/resolve.h"

namespace cmd {
namespace {

// Gathers workflow names from the flags and the positional arguments, looks them up in order and
// emits the resulting steps under wdl_plan. Defs feeds both Flags and Spec, so the command line
// and the schema offer the same options. Control enters at Plan, which settles the project and the
// names, and passes to RunWdlPlan, which builds the steps and gives Emit both the payload and
// RenderWdlPlanTable for the table view. Emit is reached only after the last look-up, so an error
// on the way leaves no partial plan.
constexpr const char* kLong =
    "Build a multi-step execution plan from a list of WDL names; the detail look-up\n"
    "checks that each workflow exists.\n\n"
    "Examples:\n"
    "  vorn workflow plan -n PLOM-YQ-V8 -n NextStep\n"
    "  vorn workflow plan PLOM-YQ-V8 NextStep\n"
    "  vorn workflow plan --names PLOM-YQ-V8,NextStep\n\n"
    "When output as JSON, the wdl_plan field aligns with Ostrel's vorn_wdl_plan for agent use.";

std::vector<FlagDef> Defs() {
  return {{.name = "name",
           .shorthand = "n",
           .kind = FlagKind::StringArray,
           .help = "WDL name (repeatable, in execution order)",
           .description = "List of WDL names (-n repeatable)"},
          {.name = "names", .help = "Comma-separated list of WDL names", .description = "Comma-separated WDL names"},
          {.name = "version",
           .shorthand = "v",
           .help = "Query a specific version (applied to each step)",
           .description = "Specified version (applied to each step)"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow plan",
          .description = "Plan multi-step WDL execution",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"wdl_plan", "array"}})};
}

output::EmitResult RenderWdlPlanTable(std::ostream& w, const jsonv::Value& data) {
  // The steps are read back from the emitted payload, so the table depends on data alone. A failed
  // extraction and an empty list both end in the placeholder line.
  auto steps = wdl::ExtractWdlPlanSteps(data);
  if (!steps || steps->empty()) {
    w << "（无计划步骤）\n";
    return {};
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"Step", "Name", "Intro", "Version", "Tag"};
  std::vector<output::Row> rows;
  // The values must keep the order of cfg.Headers, since nothing else ties a cell to its column.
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
    VORN_TRY_ASSIGN(const auto& found, wdl::FetchWdlInfoResolved(c, scope, names[i], version));
    // A look-up that succeeds but finds nothing gives a null payload, and the name still gets its
    // step. Numbering starts at 1: names A and B become step1 and step2.
    const wdl::InfoPayload* payload = found ? &*found : nullptr;
    steps.push_back(wdl::BuildWdlPlanStep(names[i], "step" + std::to_string(i + 1), payload).ToJSON());
  }
  jsonv::Object payload = jsonv::Object::Record();
  // This must come before the return below, which moves steps away into the records.
  payload.set("wdl_plan", steps);
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithTable(RenderWdlPlanTable),
               output::WithRecords(jsonv::Value(std::move(steps)))});
}

RunResult Plan(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  const std::vector<std::string> names = wdl::CollectWdlNames(run.command.GetStringArray("name"),
                                                              run.command.GetString("names"), run.args);
  // Tested after the three sources are joined, so any one of them is enough.
  if (names.empty()) {
    return tl::unexpected(Fail(codes::kWdlNameMissing, "至少提供一个 WDL 名称（-n / --names / positional）"));
  }
  return RunWdlPlan(run, project, names, run.command.GetString("version"));
}

}  // namespace

CommandDef WorkflowPlan() {
  return {.use = "plan [wdl_name...]",
          .short_help = "Plan multi-step WDL execution",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Plan};
}

}  // namespace cmd
