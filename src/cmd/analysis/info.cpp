// vorn analysis info: one offline task's sub-tasks (or its parent's), else
// the cells of its result notebook; each with the task's run log.
#include <ostream>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "codes/try.h"
#include "task/logs.h"
#include "task/offline_items.h"
#include "task/offline_page.h"

namespace cmd {
namespace {

// Shows an offline task by trying three readings of its ID in turn. Info asks first for a sub-task
// with that ID, then for a parent, whose children it lists, and last for the result notebook. The
// first two end in EmitSubTasks and the third builds a payload of cells. The run log is fetched
// once at the start and goes with whichever result is found. One query object is reused and
// changed between the requests, so their order matters.
constexpr const char* kLong =
    "View details of an offline analysis task (subtask list, notebook contents, runtime logs).\n\n"
    "Examples:\n"
    "  vorn analysis info 2085665045460115458\n"
    "  vorn analysis info 2085665045460115458 --output json";

// The sub-task queries ask for one page of this size.
constexpr int64_t kInfoPageSize = 10;

schema::Spec Spec() {
  return {.command = "analysis info",
          .description = "View details of an offline analysis task",
          .parameters = {{"task-id", "string", true, "Task ID"}},
          .output_schema = schema::TypeMap({{"task_id", "string"}, {"cells", "array"}, {"log", "string"}})};
}

// Both sub-task paths end here. The count is taken from the built items, so total and the paging
// figures describe the rows of this one page: three records give total 3 on page 1 of size 10.
RunResult EmitSubTasks(const Run& run, const jsonv::Array& records, const std::string& log) {
  jsonv::Array items;
  for (const auto& item : task::BuildSubTaskItems(records)) items.push_back(task::SubTaskItemRecord(item));
  const auto count = static_cast<int64_t>(items.size());
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("records", std::move(items));
  payload.set("total", static_cast<long long>(count));
  payload.set("log", log);
  // The table prints the log as Shown returns it, while the payload above keeps the fetched text.
  auto table = [log = run.ctx.Shown(log)](std::ostream& w, const jsonv::Value& shown) -> output::EmitResult {
    VORN_TRY(RenderOfflineSubTaskTable(w, shown));
    // With false an empty log prints nothing, not even its heading; that also covers a log that
    // could not be fetched.
    WriteRunLog(w, log, false);
    return {};
  };
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithPagination(1, kInfoPageSize, count),
               output::WithTable(std::move(table))});
}

RunResult Info(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CurrentProject(run.ctx));
  client::Client& http = *run.ctx.client;
  const std::string& id = run.args.front();
  // The log is extra: the task is shown without it when it cannot be read.
  const std::string log = task::FetchShellLogs(http, id, project).value_or("");

  client::Query query{{"pageNo", {"1"}},
                      {"pageSize", {std::to_string(kInfoPageSize)}},
                      {"subTask", {"1"}},
                      {"projectId", {project}},
                      {"taskId", {id}}};
  VORN_TRY_ASSIGN(const auto& subs, task::FetchOfflinePage(http, query));
  if (!subs.records.empty()) return EmitSubTasks(run, subs.records, log);

  // No sub-task has this ID, so the same query now looks for a parent task.
  query["subTask"] = {"0"};
  VORN_TRY_ASSIGN(const auto& parents, task::FetchOfflinePage(http, query));
  if (!parents.records.empty()) {
    // The children are found by parentId. The taskId filter has to go, because it would still ask
    // for the parent's own ID. A parent without children is still emitted, as an empty list.
    query.erase("taskId");
    query["subTask"] = {"1"};
    query["parentId"] = {id};
    VORN_TRY_ASSIGN(const auto& children, task::FetchOfflinePage(http, query));
    return EmitSubTasks(run, children.records, log);
  }

  VORN_TRY_ASSIGN(const auto& result_path, task::FetchResultPath(http, id));
  task::NotebookCells cells;
  // An empty path means there is no notebook to fetch; cells stays empty and the task is still
  // shown with its log.
  if (!result_path.empty()) {
    VORN_TRY_ASSIGN(cells, task::FetchOfflineNotebook(http, result_path));
  }
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", id);
  payload.set("cells", task::NotebookCellsValue(cells));
  payload.set("log", log);
  auto table = [text = run.ctx.Shown(task::NotebookPlainText(cells)), log = run.ctx.Shown(log)](
                   std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    w << text;
    WriteRunLog(w, log, false);
    return {};
  };
  return Emit(run, payload, {output::WithExitCode(0), output::WithTable(table)});
}

}  // namespace

CommandDef AnalysisInfo() {
  return {.use = "info <task-id>",
          .short_help = "View details of an offline analysis task",
          .long_help = kLong,
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Info};
}

}  // namespace cmd
