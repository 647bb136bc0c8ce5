// vorn workflow tasks: one page of the project's workflow tasks, filtered by
// creator, name, task number, status, entity and creation time.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/payload.h"
#include "cmd/workflow/helpers.h"
#include "codes/try.h"
#include "data/paging.h"
#include "output/table.h"
#include "params/accessors.h"
#include "wdl/task_list.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "List WDL workflow tasks (submitted via workflow run) in the project.\n\n"
    "Supports filtering by creator, name, task ID, status, entity, and time range; use -a to "
    "query all.\n\n"
    "Examples:\n"
    "  vorn workflow tasks\n"
    "  vorn workflow tasks --user alice --page-size 10\n"
    "  vorn workflow tasks -a --output json";

// Flags and Spec both build from this list, so the command line and the published schema cannot
// drift apart. A flag added here reaches both, but it has no effect until Tasks reads it by the
// same name.
std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {
          {.name = "user", .shorthand = "u", .help = "Filter by creator"},
          {.name = "name", .shorthand = "n", .help = "Filter by workflow name"},
          {.name = "id", .shorthand = "i", .help = "Filter by task ID/batch ID, multiple separated by commas"},
          {.name = "status", .shorthand = "s", .help = "Filter by task status"},
          {.name = "entity", .shorthand = "e", .help = "Filter by entity/sample ID"},
          {.name = "time", .help = "Time range, format: YYYY-MM-DD~YYYY-MM-DD"},
          {.name = "all",
           .shorthand = "a",
           .kind = FlagKind::Bool,
           .help = "Query all tasks (auto-paginated)",
           .schema_default = jsonv::Value(false)},
          WdlOutputDef(),
      },
      "Page number (default 1)", "Page size (default 20, max 200)");
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The output keys are typed by hand and have to match the ones Tasks sets on its payload: records,
// page, page_size and total.
schema::Spec Spec() {
  return {.command = "workflow tasks",
          .description = "List WDL workflow tasks in the project",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap(
              {{"records", "array"}, {"page", "integer"}, {"page_size", "integer"}, {"total", "integer"}})};
}

// It takes the place of --page-size and skips ClampPageSize, so the bound on that flag does not
// apply to it. The page number is still sent along with it.
constexpr int64_t kAllPageSize = 2000;  // --all: one request of this size

// Pairs of record key and column heading, in display order. The heading loop and the cell loop
// both walk this array, which keeps each cell under its heading; the keys are looked up in the
// records that wdl::WdlTaskItem builds.
constexpr const char* kColumns[][2] = {
    {"task_id", "任务编号"},  {"sample_id", "实体ID"},   {"status", "任务状态"},    {"expense", "费用"},
    {"wf_name", "流程名称"},  {"wf_version", "版本号"},  {"create_user", "创建人"}, {"create_time", "创建时间"},
    {"duration", "总时长"},   {"finish_time", "完成时间"}, {"memo", "备注"}};

// Draws from the payload Tasks assembled, not from the server's answer, so the table and the other
// output formats show the same records.
output::EmitResult RenderWdlTasksTable(std::ostream& w, const jsonv::Value& payload) {
  const jsonv::Array* records = WdlListRecords(w, payload);
  // With no record list, this function adds neither headings nor the pagination hint.
  if (records == nullptr) return {};
  output::ListTableConfig cfg;
  std::vector<output::Row> rows;
  for (const auto& column : kColumns) cfg.Headers.push_back(column[1]);
  for (const auto& rec : *records) {
    output::Row row;
    for (const auto& column : kColumns) row.push_back(TextOf(rec, column[0]));
    rows.push_back(std::move(row));
  }
  output::RenderListTable(w, cfg, rows);
  w << params::PaginationHint(payload);
  return {};
}

// The steps depend on each other: the project goes into the filters, the filters into the request
// body, and the body into the fetch. A failure in one of them ends the command before anything is
// emitted.
RunResult Tasks(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  const cli::Command& c = run.command;
  // The flag texts are passed on as typed; BuildWdlTaskListBody turns them into the body and can
  // refuse them.
  const wdl::TaskListFilters filters{.project = project,
                                     .user = c.GetString("user"),
                                     .status = c.GetString("status"),
                                     .name = c.GetString("name"),
                                     .id = c.GetString("id"),
                                     .entity = c.GetString("entity"),
                                     .time = c.GetString("time")};
  // Clamped once, before the request, so the page reported in the payload is the page that was
  // asked for.
  const int64_t page = data::ClampPage(c.GetInt("page"));
  const int64_t page_size = c.GetBool("all") ? kAllPageSize : data::ClampPageSize(c.GetInt("page-size"));
  VORN_TRY_ASSIGN(const auto& body, wdl::BuildWdlTaskListBody(filters));
  // The filters travel in the body, while page and limit go beside it as text parameters.
  VORN_TRY_ASSIGN(const auto& answer,
                  wdl::FetchWdlTaskPage(*run.ctx.client, body,
                                        {{"page", {std::to_string(page)}}, {"limit", {std::to_string(page_size)}}}));

  jsonv::Array rows;
  for (const auto& r : answer.records) rows.push_back(wdl::WdlTaskItem(r));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("records", jsonv::Value(std::move(rows)));
  // int64_t is long on some platforms and long long on others; the cast gives the payload one
  // integer type everywhere.
  payload.set("total", static_cast<long long>(answer.total));
  payload.set("page", static_cast<long long>(page));
  payload.set("page_size", static_cast<long long>(page_size));
  // The paging numbers are handed over a second time because they also sit inside the payload,
  // where RenderWdlTasksTable reads them for its hint. With --all both places carry 2000 as the
  // page size.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithPagination(page, page_size, answer.total),
               output::WithTable(RenderWdlTasksTable)});
}

}  // namespace

// Positional arguments are accepted, but Tasks reads only flags, so they do not change the result.
CommandDef WorkflowTasks() {
  return {.use = "tasks",
          .short_help = "List WDL workflow tasks in the project",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Tasks};
}

}  // namespace cmd
