// vorn workflow ls: the workflows of the current project or of the public
// library, one page or every page, as a listing or a tab-separated export.
#include <ostream>

#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/paged_list.h"
#include "cmd/payload.h"
#include "cmd/workflow/helpers.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "params/accessors.h"
#include "wdl/export.h"
#include "wdl/list_page.h"
#include "wdl/rows.h"

namespace cmd {
namespace {

// Limits --page-size only; the two sizes below are used for --all and may be larger.
constexpr int64_t kMaxPaginationPageSize = 200;
constexpr int64_t kWdlMaxDirectPrintPageSize = 1000;  // every page of --all
constexpr int64_t kWdlMaxOutputPageSize = 2000;       // every page of --all --file

constexpr const char* kLong =
    "List all workflow tasks.\n"
    "Filter by workflow name, creator and tag; use -p to query the public library, -a to query all pages,\n"
    "and --file to export the table to the given file path.\n\n"
    "Examples:\n"
    "  vorn workflow ls\n"
    "  vorn workflow ls -n Hellodemo\n"
    "  vorn workflow ls -p --output json\n"
    "  vorn workflow ls -a --file wdl_list.csv";

constexpr const char* kNameHelp = "Filter by workflow name, supports fuzzy match";
constexpr const char* kUserHelp = "Filter by workflow creator, supports fuzzy match";
constexpr const char* kPublicHelp = "Query workflows in the public library";
constexpr const char* kTagHelp = "Filter by workflow tag, multiple tags separated by commas";
constexpr const char* kAllHelp = "Query all workflows (auto-paginated)";
constexpr const char* kFileHelp = "Output file path, exports the table to the specified file";

// WithPagingDefs adds the page and page-size flags that ReadInputs reads. The default and the
// maximum in its help text are words only: the values in force are set in ReadInputs and must be
// kept in step with them.
std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {
          {.name = "name", .shorthand = "n", .help = kNameHelp},
          {.name = "user", .shorthand = "u", .help = kUserHelp},
          {.name = "public",
           .shorthand = "p",
           .kind = FlagKind::Bool,
           .help = kPublicHelp,
           .schema_default = jsonv::Value(false)},
          {.name = "tag", .shorthand = "t", .help = kTagHelp},
          {.name = "all",
           .shorthand = "a",
           .kind = FlagKind::Bool,
           .help = kAllHelp,
           .schema_default = jsonv::Value(false)},
          {.name = "file", .help = kFileHelp},
      },
      "Page number (default 1)", "Page size (default 20, max 200)");
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "workflow ls",
          .description = "List all WDL workflows",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap(
              {{"records", "array"}, {"page", "integer"}, {"page_size", "integer"}, {"total", "integer"}})};
}

// The listing's table, drawn from its rows: in the table format the
// payload's records are left empty; the payload still gives the page line.
output::EmitResult RenderWdlListTable(std::ostream& w, const wdl::ListRows& rows, const jsonv::Value& payload) {
  // No rows means neither table nor page line, just the placeholder.
  if (rows.size() == 0) {
    w << "暂无数据\n";
    return {};
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"流程名称", "创建人", "创建时间", "来源", "标签", "价格", "描述"};
  // One row is reused for the whole table: each call overwrites it and returns a reference to it,
  // so a returned row is good only until the next one is asked for. This keeps a long listing from
  // being copied into cells all at once.
  output::Row row;
  output::RenderListTable(w, cfg, rows.size(), [&](size_t i) -> const output::Row& {
    rows.TableCells(i, row);
    return row;
  });
  w << params::PaginationHint(payload);
  return {};
}

// What a run lists, from its flags.
struct LsInputs {
  wdl::ListQuery query;
  bool all = false;
  std::string file;  // export to this file when not empty
};

// Turns the flags into a query whose page and page size are already within range, so the code
// after it can use them without further checks.
LsInputs ReadInputs(const cli::Command& c, const std::string& project) {
  LsInputs in;
  in.all = c.GetBool("all");
  in.file = c.GetString("file");
  wdl::ListQuery& q = in.query;
  q.project = project;
  q.is_public = c.GetBool("public");
  q.name = c.GetString("name");
  q.user = c.GetString("user");
  q.tag = c.GetString("tag");
  // Out-of-range sizes are corrected, not refused: 0 or a negative number becomes 20, and 500
  // becomes 200.
  int64_t size = c.GetInt("page-size");
  if (size < 1) size = 20;
  if (size > kMaxPaginationPageSize) size = kMaxPaginationPageSize;
  // With --all the user's page size is ignored in favour of 1000, or 2000 when exporting to a
  // file, so that fewer requests are needed.
  q.page_size = in.all ? (in.file.empty() ? kWdlMaxDirectPrintPageSize : kWdlMaxOutputPageSize) : size;
  // --all fetches every page after the first, so its walk starts at page 1.
  q.page = in.all ? 1 : c.GetInt("page");
  if (q.page < 1) q.page = 1;
  // Needs the final page size, so it comes after the size has been settled. It is applied to the
  // project's own list only.
  if (!q.is_public) q.page = wdl::ClampWdlListPage(q.page, q.page_size);
  return in;
}

// Fetches the pages into rows, completes the rows, and then either writes them to a file or emits
// them as a listing. The rows are the only copy of the data; table, JSON and export are all
// produced from them.
RunResult RunWdlLs(const Run& run, const std::string& project) {
  client::Client& c = *run.ctx.client;
  const LsInputs in = ReadInputs(run.command, project);
  const wdl::ListQuery& q = in.query;
  // Used for a failed fetch and for failed look-ups of prices and origins, so both are reported as
  // the same kind of failure.
  const int failed_code = q.is_public ? codes::kPublicWdlListFailed : codes::kWdlListFailed;
  const wdl::ListRequest first = wdl::BuildWdlListParams(q);

  // Each page's records become rows as they come, counted toward the walk's
  // budget with the memory the rows take; their prices and origins are
  // looked up once every page is in.
  project::WalkBudget budget;
  wdl::ListRows rows(q.is_public);
  // Three callbacks let the page walk work without knowing the row type: the first takes in a
  // page, the second gives the number of rows held, and the third cuts the rows back to a given
  // number.
  const project::PageKeeper keep{[&](jsonv::Array&& records) -> tl::expected<void, std::string> {
                                   rows.Add(records);
                                   // Swapping with a temporary releases the page's memory right
                                   // away, which clear() need not do, so a page and its rows do
                                   // not both stay in memory during the rest of the walk.
                                   jsonv::Array().swap(records);
                                   // Reports the size of all rows so far, not of this page alone.
                                   // An error text returned here is passed on to the walk.
                                   return budget.Hold(rows.Bytes());
                                 },
                                 [&] { return rows.size(); }, [&](size_t n) { rows.DropTo(n); }};
  // These lambdas refer to locals of this function, so they may only be called while it runs, as
  // FetchListPages does below.
  auto first_page = [&] { return wdl::FetchWdlListPage(c, first.path, first.query, q.is_public); };
  auto later_pages = [&](int64_t total, project::WalkBudget& b, const project::PageKeeper& k) {
    // The total from the first page and the page size are passed on so that the remaining pages
    // can be worked out.
    return wdl::FetchAllWdlListRecords(c, first, q.is_public, total, q.page_size, b, k);
  };
  VORN_TRY_ASSIGN(const int64_t total, FetchListPages(in.all, failed_code, budget, first_page, later_pages, keep));
  // Must run before any output, since the table, the export and the JSON items all read the
  // completed rows.
  if (auto resolved = rows.Resolve(c, project::WalkBudget::Hold); !resolved) {
    return tl::unexpected(Fail(failed_code, resolved.error()));
  }
  // An export ends the run here; no listing is printed as well. The number of rows written and the
  // reported total are both passed on, as they can differ.
  if (!in.file.empty()) {
    return EmitListExport(run, wdl::WriteWdlListFile(in.file, rows), codes::kWdlListFailed, in.file, rows.size(),
                          total);
  }

  // The renderer and the stream below hold the rows by reference, so the page has to be emitted
  // before this function returns.
  ListPage list(total, q.page, q.page_size, [&rows](std::ostream& w, const jsonv::Value& payload) {
    return RenderWdlListTable(w, rows, payload);
  });
  list.sorted_lines = false;
  // Each item's JSON is made when its index is asked for, so the listing never needs a second full
  // copy in JSON form.
  list.stream = output::ValueStream{rows.size(), [&rows](size_t i) { return rows.Item(i).ToJSON(); }};
  return EmitListPage(run, std::move(list));
}

RunResult Ls(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CatalogueProject(run.ctx));
  return RunWdlLs(run, project);
}

}  // namespace

// Extra positional arguments are accepted, but Ls does not read them; filters work through the
// flags only.
CommandDef WorkflowLs() {
  return {.use = "ls",
          .aliases = {"list"},
          .short_help = "List all workflow tasks",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
