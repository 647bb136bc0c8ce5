// vorn table info: one page of a table's content, by exact name.
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/table/shared.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/table_content.h"
#include "data/table_fetch.h"
#include "data/table_render.h"

namespace cmd {
namespace {

// Flags and Spec both start from TableDefs(true), so the parser and the published schema follow
// one definition.
void Flags(cli::FlagSet& f) { AddFlags(f, TableDefs(true)); }

schema::Spec Spec() {
  return {.command = "table info",
          .description = "Show table content (exact name match)",
          .parameters = Parameters(TableDefs(true)),
          .output_schema = schema::TypeMap({{"columns", "array"}, {"records", "array"}})};
}

// Turns the name into an id, then reads the columns and one page of records with it. Each
// VORN_TRY_ASSIGN returns the error at once, so nothing is emitted after a failed step.
RunResult Info(const Run& run) {
  const std::string name = run.command.GetString("name");
  VORN_TRY_ASSIGN(auto s, OpenTableSession(run.ctx, codes::kTableInfoNotLoggedIn));
  // Comes after the session check, so a missing login or project is reported before a missing
  // name.
  if (name.empty()) return tl::unexpected(Fail(codes::kTableNameMissing, "-n/--name is required"));
  VORN_TRY_ASSIGN(auto id, data::GetExcelIDByExactName(*s.client, s.project, name));
  VORN_TRY_ASSIGN(auto columns, data::GetExcelColumns(*s.client, s.project, id));
  int64_t page = data::ClampPage(run.command.GetInt("page"));
  int64_t page_size = data::ClampPageSize(run.command.GetInt("page-size"));
  // The service receives the clamped page and size, so content holds one page and content.total,
  // not the record count, gives the full size.
  VORN_TRY_ASSIGN(auto content, data::GetExcelRecords(*s.client, id, page, page_size));

  jsonv::Object payload = jsonv::Object::Record();
  payload.set("columns", data::ColumnsToJSON(columns));
  payload.set("records", content.records);
  // Captures copies and ignores the payload argument; the table is drawn from the columns and
  // records fetched above.
  auto render = [cols = columns, recs = content.records, total = content.total, page, page_size](
                    std::ostream& w, const jsonv::Value&) -> output::EmitResult {
    data::RenderTableContent(w, cols, recs, total, page, page_size);
    return {};
  };
  auto shown = static_cast<int64_t>(content.records.size());
  // Records are the user's data: keys such as "_error" stay ordinary columns.
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithPagination(page, page_size, content.total),
               output::WithTable(render), output::WithRecords(jsonv::Value(content.records)),
               output::WithSummary(content.total, shown, 0)});
}

}  // namespace

// Only ties the functions above to the command; Flags, Spec and Info are stored here, not called.
CommandDef TableInfo() {
  return {.use = "info",
          .short_help = "Show table content",
          .long_help = "Show the content of a table by exact name.\n\n"
                       "Examples:\n  vorn table info -n sample_table\n"
                       "  vorn table info -n sample_table --page 2 --page-size 50",
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = Flags,
          .schema = Spec,
          .run = Info};
}

}  // namespace cmd
