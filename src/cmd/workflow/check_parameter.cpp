// vorn workflow check_parameter: the input parameters of one workflow, with
// Chinese column names, to be filled in before a run.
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

constexpr const char* kLong =
    "Show the input parameter table of one WDL (required or optional, type, default value,\n"
    "description).\n\n"
    "Examples:\n"
    "  vorn workflow check_parameter -n PLOM-YQ-V8\n"
    "  # Bash/zsh: single quotes outside\n"
    "  vorn workflow check_parameter --json '{\"name\":\"PLOM-YQ-V8\"}'\n"
    "  # Windows PowerShell 5: double quotes outside, inner quotes escaped\n"
    "  vorn workflow check_parameter --json \"{\\\"name\\\":\\\"PLOM-YQ-V8\\\"}\"\n"
    "  vorn workflow check_parameter --json @params.json\n\n"
    "When output as JSON, the wdl_parameter field uses Chinese column names, aligned with\n"
    "Ostrel's vorn_wdl_check_parameter.";

// The required mark does not replace the test in CheckParameter, since the name may also come from
// the JSON input.
std::vector<FlagDef> Defs() {
  return {{.name = "name", .shorthand = "n", .help = "WDL name", .required = true},
          {.name = "version",
           .shorthand = "v",
           .help = "Query a specific version, defaults to latest",
           .description = "Specified version, defaults to latest"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow check_parameter",
          .description = "View WDL parameter specifications (AI-friendly Chinese column names)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"wdl_name", "string"}, {"wdl_parameter", "array"}, {"message", "string"}})};
}

constexpr const char* kCheckMessage =
    "Success, you can fill the necessary parameters for the wdl via vorn workflow run or fill workflow";

// The five headers and the five cells of each row are matched by position, so a new column has to
// be added at the same place in both lists.
void RenderWdlParameterTable(std::ostream& w, const std::vector<wdl::ParameterRow>& rows) {
  // A workflow without parameters gets a placeholder line in place of a table that has only
  // headers.
  if (rows.empty()) {
    w << "（无参数）\n";
    return;
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"参数名", "类型", "必填/选填", "默认值", "说明"};
  std::vector<output::Row> cells;
  for (const auto& r : rows) cells.push_back({r.name, r.type, r.required, r.default_value, r.description});
  output::RenderListTable(w, cfg, cells);
}

// Fetches the workflow, translates its inputs and hands the result to Emit in the form the output
// format needs. The name is expected to be non-empty, which CheckParameter sees to.
RunResult RunWdlCheckParameter(const Run& run, const std::string& project, const std::string& name,
                               const std::string& version) {
  // A look-up that fails returns its own error here; one that works but finds nothing gives an
  // empty result and is answered below.
  VORN_TRY_ASSIGN(const auto& found,
                  wdl::FetchWdlInfoResolved(*run.ctx.client, WdlLookupScope(run, project), name, version));
  if (!found) return tl::unexpected(Fail(codes::kPublicWdlDetailFailed, "未找到工作流: " + name));
  std::vector<wdl::ParameterRow> rows = wdl::TranslateWdlParamsForAI(found->inputs);
  jsonv::Array records;
  records.reserve(rows.size());
  // The JSON records have to be made before the rows are moved into the table lambda further down.
  for (const auto& r : rows) records.push_back(r.ToJSON());
  // The NDJSON record mode writes the record lines and nothing of the
  // payload, the other formats the payload and no record lines: the records
  // go to the one the format writes, never copied.
  const bool ndjson = run.ctx.format == output::Format::Ndjson;
  jsonv::Object payload = jsonv::Object::Record();
  payload.set("wdl_name", name);
  // Only the chosen side of the conditional is evaluated. For NDJSON the payload gets an empty
  // array and the records stay whole for WithRecords below; otherwise they are moved into the
  // payload here.
  payload.set("wdl_parameter", ndjson ? jsonv::Array() : std::move(records));
  payload.set("message", kCheckMessage);
  // The lambda takes the rows over, so nothing after this line may read them.
  auto table = [rows = std::move(rows)](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    RenderWdlParameterTable(w, rows);
    return {};
  };
  // Kept as a vector because the record option is added for one format only.
  std::vector<output::Option> opts = {output::WithExitCode(0), output::WithTable(std::move(table))};
  if (ndjson) opts.push_back(output::WithRecords(jsonv::Value(std::move(records))));
  return Emit(run, jsonv::Value(std::move(payload)), std::move(opts));
}

// The project is settled before the input is read, so a project error is reported ahead of a
// missing name.
RunResult CheckParameter(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  VORN_TRY_ASSIGN(const auto& q, ResolveWdlInfoParams(run.command));
  // A name that is absent, empty or not JSON text leaves q.name empty, so this one test covers all
  // three cases.
  if (q.name.empty()) return tl::unexpected(codes::Error(codes::New(codes::kWdlNameMissing)));
  // An empty version is passed on as it is; the look-up receives it as the request for the latest
  // one.
  return RunWdlCheckParameter(run, project, q.name, q.version);
}

}  // namespace

// The alias with a hyphen runs the same command.
CommandDef WorkflowCheckParameter() {
  return {.use = "check_parameter",
          .aliases = {"check-parameter"},
          .short_help = "View WDL parameter specifications",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = CheckParameter};
}

}  // namespace cmd
