// vorn analysis ls: the project's offline tasks, parents with their sub-task
// counts, else the matching sub-tasks.
#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "cmd/input.h"
#include "codes/try.h"
#include "data/paging.h"
#include "task/offline_items.h"
#include "task/offline_page.h"

namespace cmd {
namespace {

// Lists a project's offline tasks with one or two requests. Ls turns the flags into a query for
// parent tasks, and repeats it for sub-tasks when no parent matches. Either answer goes through
// ListPayload, so both kinds share one payload shape and differ in their record fields and table.
// The page and size sent in the query are also the ones reported in the payload and the paging
// hint.
constexpr const char* kLong =
    "List offline analysis tasks in the project.\n\n"
    "Supports filtering by creator, task name, and task ID; use -a to query all.\n\n"
    "Examples:\n"
    "  vorn analysis ls\n"
    "  vorn analysis ls -i 2087805005130719234\n"
    "  vorn analysis ls -n cli_retest_start\n"
    "  vorn analysis ls --page-size 2\n"
    "  vorn analysis ls -a --output json";

// One request of this size stands for "all"; the total and the paging hint
// show what lies beyond it.
constexpr int64_t kAllPageSize = 2000;

std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {{.name = "user", .shorthand = "u", .help = "Filter by creator"},
       {.name = "name", .shorthand = "n", .help = "Filter by task name"},
       {.name = "id", .shorthand = "i", .help = "Filter by task ID/batch ID, multiple separated by commas"},
       {.name = "all", .shorthand = "a", .kind = FlagKind::Bool, .help = "Query all tasks"},
       AnalysisOutputDef()},
      "Page number (default 1)", "Page size (default 20, max 200)");
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "analysis ls",
          .description = "List personalized analysis offline tasks in the project",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap(
              {{"records", "array"}, {"page", "integer"}, {"page_size", "integer"}, {"total", "integer"}})};
}

// Item and its converter vary while the envelope stays the same: records, total, page, page_size.
// The table renderers look up records by that key, so renaming it here would leave them with
// nothing to show.
template <class Item, class ToRecord>
jsonv::Value ListPayload(const std::vector<Item>& items, ToRecord to_record, int64_t total, int64_t page,
                         int64_t size) {
  jsonv::Array records;
  for (const auto& item : items) records.push_back(to_record(item));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("records", std::move(records));
  payload.set("total", static_cast<long long>(total));
  payload.set("page", static_cast<long long>(page));
  payload.set("page_size", static_cast<long long>(size));
  return payload;
}

RunResult Ls(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CurrentProject(run.ctx));
  const cli::Command& c = run.command;
  const int64_t page = data::ClampPage(c.GetInt("page"));
  // With --all the size skips ClampPageSize, whose limit would otherwise apply to it, and
  // --page-size is ignored. The page number still counts: --all --page 2 asks for the second page
  // of 2000.
  const int64_t size = c.GetBool("all") ? kAllPageSize : data::ClampPageSize(c.GetInt("page-size"));

  client::Query query{{"pageNo", {std::to_string(page)}},
                      {"pageSize", {std::to_string(size)}},
                      {"subTask", {"0"}},
                      {"projectId", {project}},
                      {"taskId", {c.GetString("id")}}};
  // The creator and name filters are sent only when given, unlike taskId, which is in the query
  // even when empty.
  if (std::string user = c.GetString("user"); !user.empty()) query["tpuse"] = {user};
  if (std::string name = c.GetString("name"); !name.empty()) query["taskName"] = {name};

  VORN_TRY_ASSIGN(const auto& parents, task::FetchOfflinePage(*run.ctx.client, query));
  // Declared ahead of the branches so that both fill the same three values for the single Emit
  // below.
  jsonv::Value payload;
  int64_t total = 0;
  output::TableFunc table;
  if (!parents.records.empty()) {
    auto items = task::BuildParentItems(parents.records);
    // A total of 0 beside actual records is replaced by the number of items: three records with
    // total 0 are reported as 3, while a total of 45 is kept.
    total = parents.total != 0 ? parents.total : static_cast<int64_t>(items.size());
    payload = ListPayload(items, task::ParentItemRecord, total, page, size);
    table = RenderOfflineParentTable;
  } else {
    // Only the kind changes; paging and filters carry over from the parent request. If this finds
    // nothing either, the payload has an empty records list and the command still succeeds.
    query["subTask"] = {"1"};
    VORN_TRY_ASSIGN(const auto& subs, task::FetchOfflinePage(*run.ctx.client, query));
    auto items = task::BuildSubTaskItems(subs.records);
    total = subs.total != 0 ? subs.total : static_cast<int64_t>(items.size());
    payload = ListPayload(items, task::SubTaskItemRecord, total, page, size);
    table = RenderOfflineSubTaskTable;
  }
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithPagination(page, size, total), output::WithTable(table)});
}

}  // namespace

CommandDef AnalysisLs() {
  return {.use = "ls",
          .short_help = "List offline analysis tasks in the project",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
