// The list of the current project's server-side tables, for table ls and find.
#include "client/client.h"
#include "cmd/table/shared.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/table_entries.h"
#include "data/table_fetch.h"
#include "data/table_render.h"

namespace cmd {

// The client pointer is borrowed from the context and must not outlive it, while the project name
// is the session's own string. The caller chooses the code for a missing login.
tl::expected<TableSession, codes::Error> OpenTableSession(const Context& ctx, int auth_code) {
  VORN_TRY(RequireAuth(ctx, auth_code));
  VORN_TRY_ASSIGN(std::string project, CurrentProject(ctx));
  return TableSession{std::move(project), ctx.client.get()};
}

// One definition feeds both the command-line flags and the schema parameters, so a change here
// reaches both. info makes the name required and switches its texts to exact match.
std::vector<FlagDef> TableDefs(bool info) {
  return WithPagingDefs(
      {{.name = "name",
        .shorthand = "n",
        .help = info ? "Table name (exact match)" : "Filter by table name (supports wildcards)",
        .required = info,
        .description = info ? "Table name (exact match)" : "Filter by table name, supports wildcards"}});
}

namespace {

// The name is used twice: trimmed to narrow the platform's answer, then as pattern for the local
// match. `find -n sample_*` asks for `sample_` and matches `sample_*` here; `a*b` asks for every
// table.
RunResult RunTableList(const Run& run, bool find) {
  const std::string name = run.command.GetString("name");
  const std::string pattern = find ? name : data::TrimWildcards(name);
  std::string server_name = data::TrimWildcards(pattern);
  // A wildcard inside the pattern means nothing to the platform's name
  // filter; ask for every table then and match here.
  if (find && data::HasWildcard(server_name)) server_name.clear();

  VORN_TRY_ASSIGN(auto s, OpenTableSession(run.ctx, codes::kTableListNotLoggedIn));
  VORN_TRY_ASSIGN(auto merged, data::FetchMergedTables(*s.client, s.project, server_name));
  jsonv::Array matching = find ? data::FindTablesByName(merged, pattern) : data::FilterTablesByName(merged, pattern);
  std::vector<data::TableListItem> rows = data::BuildTableListItems(matching);

  int64_t page = data::ClampPage(run.command.GetInt("page"));
  int64_t page_size = data::ClampPageSize(run.command.GetInt("page-size"));
  // Paging is local, so the bounds come from the rows left after the filter. A span of 20 to 40
  // copies rows 20 to 39, and equal ends give an empty page.
  data::PageSpan span = data::PageBounds(page, page_size, rows.size());
  std::vector<data::TableListItem> page_rows(rows.begin() + static_cast<std::ptrdiff_t>(span.start),
                                             rows.begin() + static_cast<std::ptrdiff_t>(span.end));
  auto total = static_cast<int64_t>(rows.size());

  // Both arrays are filled in one loop over the same page, which keeps the payload and the records
  // in the same order.
  jsonv::Array payload, records;
  for (const auto& r : page_rows) {
    payload.push_back(data::TableListItemRecord(r));
    records.push_back(data::TableListItemMap(r));
  }
  // Copies the rows, so the callback does not rely on this function's locals.
  auto render = [page_rows, total, page, page_size](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    data::RenderTableList(w, page_rows, total, page, page_size);
    return {};
  };
  // Rows on this page, against total for all matches: 45 matches with 20 on the page give 20 and
  // 45.
  auto shown = static_cast<int64_t>(page_rows.size());
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithPagination(page, page_size, total), output::WithTable(render),
               output::WithRecords(jsonv::Value(std::move(records))), output::WithSummary(total, shown, 0)});
}

jsonv::Value TableListOutputSchema() {
  jsonv::Object items;
  items.set("name", "string");
  items.set("creator", "string");
  items.set("create_date", "string");
  jsonv::Object o;
  o.set("type", "array");
  o.set("items", std::move(items));
  return o;
}

}  // namespace

// Builds the definition for either list command; they differ only in their texts and in find.
CommandDef TableListCommand(const TableListTexts& texts, bool find) {
  // Joined into the schema's command name, so use "ls" gives "table ls". The schema closure keeps
  // its own copies of both strings, because texts is a reference that may be gone when it runs.
  std::string key = std::string("table ") + texts.use;
  std::string description = texts.description;
  return {.use = texts.use,
          .short_help = texts.short_help,
          .long_help = texts.long_help,
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = [](cli::FlagSet& f) { AddFlags(f, TableDefs(false)); },
          .schema =
              [key, description] {
                return schema::Spec{.command = key,
                                    .description = description,
                                    .parameters = Parameters(TableDefs(false)),
                                    .output_schema = TableListOutputSchema()};
              },
          .run = [find](const Run& run) { return RunTableList(run, find); }};
}

}  // namespace cmd
