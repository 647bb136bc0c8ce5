// vorn table: the current project's server-side tables (ls, find, info).
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "client/client.h"
#include "cmd/command_util.h"
#include "cmd/context.h"
#include "cmd/registry.h"
#include "config/config.h"
#include "data/table_content.h"
#include "data/table_entries.h"
#include "data/table_fetch.h"
#include "data/table_render.h"
#include "output/emit.h"
#include "params/command_input.h"
#include "schema/schema.h"

namespace {

// Input of RunTableList, filled by ListBody. The two name fields do different work: server_name
// narrows what the platform returns, pattern then decides what matches locally.
struct TableListOptions {
  std::string pattern;      // the local name filter
  std::string server_name;  // the platform's name filter ("" for none)
  bool wildcards = false;   // `find`: "*" and "?" are wildcards
  int64_t page = 1;
  int64_t page_size = 20;
};

// Filled by position in the `info` body. page and page_size are both int64_t, so swapping them
// here would swap the two flags without a compile error.
struct TableInfoOptions {
  std::string name;
  int64_t page = 1;
  int64_t page_size = 20;
};

// The session pieces both bodies need, checked in the order the user sees
// their failures.
struct Session {
  std::string project;
  // Borrowed from the context, which keeps ownership; use it only while the context holds its
  // client.
  client::Client* client = nullptr;
};

// Stops at the first failure. The caller picks the code handed to RequireAuth: 11206 for the list
// commands, 11407 for info. The configuration test must stay ahead of the project test, which
// dereferences it.
tl::expected<Session, codes::Error> OpenSession(cmd::Context& ctx, int auth_code) {
  if (auto a = cmd::RequireAuth(&ctx, auth_code); !a) return tl::unexpected(a.error());
  if (!ctx.config) return tl::unexpected(cmd::Fail(11201, "config not loaded"));
  if (ctx.config->CurrentProject.empty()) return tl::unexpected(codes::Error(codes::New(41102)));
  if (!ctx.client) return tl::unexpected(cmd::Fail(99999, "http client not available"));
  return Session{ctx.config->CurrentProject, ctx.client.get()};
}

// Fetches the tables, filters them by name and cuts one page locally. The filter has to run before
// the cut, because the total and the page bounds count matching rows.
cmd::RunResult RunTableList(cmd::Context& ctx, const TableListOptions& o, const std::string& format) {
  auto s = OpenSession(ctx, 11206);
  if (!s) return tl::unexpected(s.error());
  auto merged = data::FetchMergedTables(*s->client, s->project, o.server_name);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  // The local match is still needed after the platform's filter, since `find` may have asked for
  // every table or only for the trimmed name.
  jsonv::Array matching =
      o.wildcards ? data::FindTablesByName(*merged, o.pattern) : data::FilterTablesByName(*merged, o.pattern);
  std::vector<data::TableListItem> rows = data::BuildTableListItems(matching);

  // The clamped values, not the raw flags, go into the slice, the table and the pagination output,
  // so all three describe the same page.
  int64_t page = data::ClampPage(o.page);
  int64_t page_size = data::ClampPageSize(o.page_size);
  data::PageSpan span = data::PageBounds(page, page_size, rows.size());
  // The span is half-open: start 20 and end 40 copy rows 20 to 39. Both ends must lie within rows,
  // with start not past end; an equal pair gives an empty page.
  std::vector<data::TableListItem> page_rows(rows.begin() + static_cast<std::ptrdiff_t>(span.start),
                                             rows.begin() + static_cast<std::ptrdiff_t>(span.end));
  auto total = static_cast<int64_t>(rows.size());

  jsonv::Array payload, records;
  for (const auto& r : page_rows) {
    payload.push_back(data::TableListItemRecord(r));
    records.push_back(data::TableListItemMap(r));
  }
  // Holds copies, so it does not depend on this function's locals. It ignores the payload it is
  // handed and draws from the typed rows.
  auto render = [page_rows, total, page, page_size](std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    data::RenderTableList(w, page_rows, total, page, page_size);
    return {};
  };
  auto shown = static_cast<int64_t>(page_rows.size());
  // total counts every match, shown only this page: 45 matches with 20 on the page are reported as
  // 45 and 20. records is moved from here and must not be read afterwards.
  return output::Emit(payload, {output::WithOutput(format), output::WithExitCode(0),
                                output::WithPagination(page, page_size, total), output::WithTable(render),
                                output::WithRecords(jsonv::Value(std::move(records))),
                                output::WithSummary(total, shown, 0)});
}

// Resolves the name to an id, then uses that id to read the columns and one page of records; the
// first error ends the run.
cmd::RunResult RunTableInfo(cmd::Context& ctx, const TableInfoOptions& o, const std::string& format) {
  auto s = OpenSession(ctx, 11407);
  if (!s) return tl::unexpected(s.error());
  // Checked after the session, so a user who is not logged in gets the login error even when the
  // name is missing too.
  if (o.name.empty()) return tl::unexpected(cmd::Fail(11401, "-n/--name is required"));
  auto id = data::GetExcelIDByExactName(*s->client, s->project, o.name);
  if (!id) return tl::unexpected(codes::Error(id.error()));
  auto columns = data::GetExcelColumns(*s->client, s->project, *id);
  if (!columns) return tl::unexpected(codes::Error(columns.error()));
  int64_t page = data::ClampPage(o.page);
  int64_t page_size = data::ClampPageSize(o.page_size);
  // The page is requested from the platform, unlike in the list commands, so the total has to come
  // from the reply and not from the number of records.
  auto content = data::GetExcelRecords(*s->client, *id, page, page_size);
  if (!content) return tl::unexpected(codes::Error(content.error()));

  jsonv::Object payload = jsonv::Object::Record();
  payload.set("columns", data::ColumnsToJSON(*columns));
  payload.set("records", content->records);
  auto render = [cols = *columns, recs = content->records, total = content->total, page, page_size](
                    std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    data::RenderTableContent(w, cols, recs, total, page, page_size);
    return {};
  };
  auto shown = static_cast<int64_t>(content->records.size());
  // Records are the user's data: keys such as "_error" stay ordinary columns.
  return output::Emit(payload, {output::WithOutput(format), output::WithExitCode(0),
                                output::WithPagination(page, page_size, content->total), output::WithTable(render),
                                output::WithRecords(jsonv::Value(content->records)),
                                output::WithSummary(content->total, shown, 0)});
}

// Serves all three commands: info makes the name required and changes its text. The defaults 1 and
// 20 repeat those of the option structs.
std::vector<schema::Parameter> ListParameters(bool info) {
  schema::Parameter name{"name", "string", info, info ? "Table name (exact match)" : "Filter by table name, supports wildcards"};
  schema::Parameter page{"page", "integer", false, "Page number"};
  page.default_value = 1;
  schema::Parameter size{"page-size", "integer", false, "Page size (default 20, max 200)"};
  size.default_value = 20;
  return {name, page, size};
}

jsonv::Value ListOutputSchema() {
  jsonv::Object items;
  items.set("name", "string");
  items.set("creator", "string");
  items.set("create_date", "string");
  jsonv::Object o;
  o.set("type", "array");
  o.set("items", std::move(items));
  return o;
}

// The raw pointer is taken before the move, because c is empty once the group owns the command.
// Callers use it to add flags and a body.
cli::Command* AddTableCommand(cli::Command& group, const char* use, const char* short_help, const char* long_help) {
  auto c = std::make_unique<cli::Command>();
  c->use = use;
  c->short_help = short_help;
  c->long_help = long_help;
  c->args = cli::ArbitraryArgs();  // extra words are ignored
  cli::Command* raw = c.get();
  group.AddCommand(std::move(c));
  return raw;
}

cmd::Body ListBody(bool find) {
  return [find](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) -> cmd::RunResult {
    // Answered before any session is opened, so a schema or describe request gets past here
    // without the login check.
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    TableListOptions o;
    std::string name = c.GetString("name");
    o.wildcards = find;
    o.pattern = find ? name : data::TrimWildcards(name);
    // For `find -n sample_*` the pattern stays `sample_*` while the platform is asked for
    // `sample_`. With `a*b` the wildcard survives the trimming, so the name is cleared below.
    o.server_name = data::TrimWildcards(o.pattern);
    // A wildcard inside the pattern means nothing to the platform's name
    // filter; ask for every table then and match here.
    if (find && data::HasWildcard(o.server_name)) o.server_name.clear();
    o.page = c.GetInt("page");
    o.page_size = c.GetInt("page-size");
    return RunTableList(ctx, o, cmd::OutputFormat(c, ctx));
  };
}

}  // namespace

// The bodies read name, page and page-size by string, so the flags set up here must keep those
// names.
VORN_REGISTER_COMMANDS(table) {
  cli::Command& group = cmd::Group(root, "table", "Table management");
  group.long_help = "Manage VORN Cloud tables (Excel): ls, find, info.";

  cli::Command* ls = AddTableCommand(group, "ls", "List tables",
                                     "List tables in the current project (user-uploaded + built-in).\n\n"
                                     "Examples:\n  vorn table ls\n  vorn table ls -n sample");
  cli::Command* find = AddTableCommand(group, "find", "Find tables by name",
                                       "Find tables by name (supports wildcards).\n\n"
                                       "Examples:\n  vorn table find\n  vorn table find -n sample_*");
  cli::Command* info = AddTableCommand(group, "info", "Show table content",
                                       "Show the content of a table by exact name.\n\n"
                                       "Examples:\n  vorn table info -n sample_table\n"
                                       "  vorn table info -n sample_table --page 2 --page-size 50");

  ls->LocalFlags().String("name", "n", "", "Filter by table name (supports wildcards)");
  find->LocalFlags().String("name", "n", "", "Filter by table name (supports wildcards)");
  info->LocalFlags().String("name", "n", "", "Table name (exact match)");
  params::RegisterPaginationFlags(*ls);
  params::RegisterPaginationFlags(*find);
  params::RegisterPaginationFlags(*info);

  ls->run = cmd::Bind(ListBody(false));
  find->run = cmd::Bind(ListBody(true));
  info->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    TableInfoOptions o{c.GetString("name"), c.GetInt("page"), c.GetInt("page-size")};
    return RunTableInfo(ctx, o, cmd::OutputFormat(c, ctx));
  });

  // The schema entries are written apart from the flags above: a flag that is added or renamed
  // needs the same change in ListParameters.
  schema::Register("table ls", schema::Spec{.command = "table ls",
                                            .description = "List tables in the current project (user-uploaded + built-in)",
                                            .parameters = ListParameters(false),
                                            .output_schema = ListOutputSchema()});
  schema::Register("table find", schema::Spec{.command = "table find",
                                              .description = "Find tables by name (supports wildcards)",
                                              .parameters = ListParameters(false),
                                              .output_schema = ListOutputSchema()});
  jsonv::Object info_out;
  info_out.set("columns", "array");
  info_out.set("records", "array");
  schema::Register("table info", schema::Spec{.command = "table info",
                                              .description = "Show table content (exact name match)",
                                              .parameters = ListParameters(true),
                                              .output_schema = std::move(info_out)});
}
