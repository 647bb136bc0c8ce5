// vorn history ls: the recent runs from the local history database.
#include "cmd/commands.h"
#include "cmd/history/tables.h"
#include "cmd/input.h"
#include "codes/try.h"
#include "config/config.h"
#include "history/query.h"

namespace cmd {
namespace {

// The single source for both the flags and the schema. `limit` sets no defaults, so its flag
// starts at 0 and the schema shows none. `since` gives no description, so its help serves in both
// places. The allowed values of `status` reach only the schema, as AddFlags does not pass them to
// the parser. WithPagingDefs appends page and page-size after these three.
std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {
          {.name = "limit",
           .kind = FlagKind::Int,
           .help = "Number of most recent records to return (no pagination)",
           .description = "Number of most recent records (no pagination)"},
          {.name = "status",
           .help = "Filter by status: success|failed",
           .description = "Filter by status",
           .enum_values = {"success", "failed"}},
          {.name = "since", .help = "Only records since this ISO8601 timestamp"},
      },
      "Page number (default 1)");
}

// Builds the list afresh, as Spec does; since both start from Defs(), flags and parameters cannot
// drift apart.
void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

jsonv::Value ListOutputSchema() {
  jsonv::Array records;
  // One element describes the shape of each record in the array.
  records.push_back(RecordOutputSchema());
  jsonv::Object o = jsonv::Object::Map();
  o.set("records", std::move(records));
  o.set("page", "integer");
  o.set("page_size", "integer");
  o.set("total", "integer");
  return o;
}

schema::Spec Spec() {
  schema::Spec s;
  s.command = "history ls";
  s.description = "List command execution history";
  s.parameters = Parameters(Defs());
  s.output_schema = ListOutputSchema();
  return s;
}

RunResult Ls(const Run& run) {
  const cli::Command& c = run.command;
  history::ListQuery q;
  q.limit = c.GetInt("limit");
  // Changed() separates a typed value from a default: `--page-size 20` and no flag both read 20,
  // but only the first sets the mark.
  q.limit_set = c.Changed("limit");
  q.page = c.GetInt("page");
  q.page_set = c.Changed("page");
  q.page_size = c.GetInt("page-size");
  q.page_size_set = c.Changed("page-size");
  q.status = c.GetString("status");
  q.since = c.GetString("since");
  VORN_TRY_ASSIGN(auto listed, history::RunList(config::HistoryDBPath(), q));
  // Pagination is taken from the result, because the query's own page values may be unused
  // defaults.
  return Emit(run, history::ListJSON(listed),
              {output::WithExitCode(0),
               output::WithPagination(listed.meta_page, listed.meta_page_size, listed.meta_total),
               output::WithTable(RenderHistoryTable)});
}

}  // namespace

CommandDef HistoryLs() {
  return {.use = "ls",
          .aliases = {"list"},
          .short_help = "List command execution history",
          .long_help = "List recent command execution history from the local SQLite database.\n\n"
                       "Use --limit N for the most recent N records (no pagination).\n"
                       "Use --page and --page-size for paginated queries.\n"
                       "--limit and --page/--page-size are mutually exclusive.\n\n"
                       "Examples:\n"
                       "  vorn history ls --limit 20\n"
                       "  vorn history ls --page 1 --page-size 10\n"
                       "  vorn history ls --output json",
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
