// vorn image ls: the private images of the current project or the public
// library's, one page or every page, as a listing or a tab-separated export.
#include <algorithm>
#include <ostream>

#include "cmd/commands.h"
#include "cmd/image/shared.h"
#include "cmd/input.h"
#include "cmd/paged_list.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "image/items.h"
#include "image/list.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/accessors.h"

namespace cmd {
namespace {

// Caps only the page size a user asks for; the two sizes below replace that value under --all and
// are not subject to the cap.
constexpr int64_t kMaxPageSize = 200;
constexpr int64_t kAllPagesSize = 2000;        // each request of --all
constexpr int64_t kAllPagesExportSize = 10000;  // each request of --all --file

constexpr const char* kNameHelp = "Fuzzy filter by image name";
constexpr const char* kURLHelp = "Fuzzy filter by image URL";
constexpr const char* kPublicHelp = "Query images in the public library";
constexpr const char* kAllHelp = "Query all images (auto-paginated)";
constexpr const char* kFileHelp = "Output file path, exports the table to the specified file";

constexpr const char* kJSONFileExample = "vorn image ls --json @params.json --output json";
constexpr const char* kJSONWindowsExample = R"(vorn image ls --json "{\"name\":\"demo\",\"public\":true}" --output json)";
constexpr const char* kJSONShellExample = R"(vorn image ls --json '{"name":"demo","public":true}' --output json)";

std::string LongHelp() {
  return std::string("List images accessible to the current user.\n\n"
                     "By default queries project (private) images; -p queries the public library.\n"
                     "Supports fuzzy search by name (-n) and URL (-u); -a auto-paginates all results;\n"
                     "--file exports the table to the specified file path.\n\n") +
         kImageIOHelp +
         "\n\nExamples:\n"
         "  vorn image ls\n"
         "  vorn image ls -n Hellodemo\n"
         "  vorn image ls -p --output json\n"
         "  vorn image ls -a --file images.csv\n" +
         ImageJSONExampleLines(kJSONFileExample, kJSONWindowsExample, kJSONShellExample);
}

// The paging flags are added around this list by WithPagingDefs, which gets the help texts for
// them as its last two arguments. Flags and Spec both build from the result, so the parser and the
// schema describe the same flags.
std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {
          {.name = "name", .shorthand = "n", .help = kNameHelp, .example = "Hellodemo"},
          {.name = "url", .shorthand = "u", .help = kURLHelp, .example = kImageURLExample},
          {.name = "public",
           .shorthand = "p",
           .kind = FlagKind::Bool,
           .help = kPublicHelp,
           .schema_default = jsonv::Value(false)},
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
  return {.version = "1.0",
          .command = "image ls",
          .description = "List images accessible to the current user (project images by default; -p for the public "
                         "library)",
          .parameters = Parameters(Defs()),
          .output_schema = schema::DataOutputSchema({
              {"total", {"integer", "Total matching images"}},
              {"page", {"integer", "Current page number"}},
              {"page_size", {"integer", "Page size"}},
              {"records", {"array", "Image records on this page; each item includes name, url, tags, prog_env, "
                                    "creator, create_time, description (and build_type, tools for private images)"}},
          }),
          .examples = {
              {"List project images", "vorn image ls --output json"},
              {"List public library images", "vorn image ls -p --output json"},
              {"Filter by name with pagination", "vorn image ls -n demo --page-size 10 --output json"},
              {"Export all images to a file", "vorn image ls -a --file images.csv"},
              {"JSON file input (cross-shell universal)", kJSONFileExample},
              {"JSON input (Windows cmd/PowerShell, escaped inner quotes)", kJSONWindowsExample},
              {"JSON input (Linux/macOS Bash, zsh)", kJSONShellExample},
          }};
}

// The listing's table, drawn from its rows: in the table format the
// payload's records are left empty; the payload still gives the page line.
output::EmitResult RenderImageListTable(std::ostream& w, const image::ListRows& rows, const jsonv::Value& payload) {
  // The row count decides between the notice and the table, not the payload, whose records are
  // empty in this format. The pagination hint follows in both cases.
  if (rows.empty()) {
    w << "（无镜像数据）\n";
  } else {
    // The same flag selects the headers, the widths and the cells, and the three must agree: seven
    // columns normally, or nine when the 20 and 35 wide build columns are appended.
    const bool nine = rows.HasBuildColumns();
    output::ListTableConfig cfg;
    cfg.Headers = image::ListHeaders(nine);
    cfg.MaxWidths = {35, 45, 35, 20, 20, 25, 35};
    if (nine) cfg.MaxWidths.insert(cfg.MaxWidths.end(), {20, 35});
    // One buffer serves all rows: the callback refills it and returns a reference to it, so a
    // returned row holds only until the next call. It is declared outside the callback because a
    // local there would leave that reference dangling.
    output::Row row;
    output::RenderListTable(w, cfg, rows.size(), [&](size_t i) -> const output::Row& {
      rows.TableCells(i, nine, row);
      return row;
    });
  }
  w << params::PaginationHint(payload);
  return {};
}

// What a run lists, from its flags and its --json input.
struct LsInputs {
  std::string name;
  std::string url;
  bool is_public = false;
  bool all = false;
  std::string file;  // export to this file when not empty
  int64_t page = 1;
  int64_t page_size = 20;  // the user's page size

  // The page size of the requests.
  int64_t RequestPageSize() const {
    // With a user page size of 50, a plain run requests 50 per page, --all requests 2000 and --all
    // with --file requests 10000. A --file without --all still exports one page of 50.
    if (!all) return page_size;
    return file.empty() ? kAllPagesSize : kAllPagesExportSize;
  }
};

// Collects the flags, merges them with the --json input and then brings the paging numbers into
// range, so the limits hold whichever source a value came from.
tl::expected<LsInputs, codes::Error> ResolveInputs(const cli::Command& c) {
  params::FlagValues values;
  for (const char* name : {"name", "url", "file"}) PutFlag(values, c, name, Put::Always);
  PutFlag(values, c, "public", Put::IfTrue);
  PutFlag(values, c, "all", Put::IfTrue);
  // The paging flags have defaults, so they are put only when given on the command line; otherwise
  // the defaults 1 and 20 would go into the merge as if the user had chosen them.
  PutFlag(values, c, "page", Put::IfChanged);
  PutFlag(values, c, "page-size", Put::IfChanged, "page_size");
  VORN_TRY_ASSIGN(const auto merged, MergeInput(c, values));
  LsInputs in;
  in.name = TextOf(merged, "name");
  in.url = TextOf(merged, "url");
  in.file = TextOf(merged, "file");
  in.is_public = ImageInputBool(merged, "public");
  in.all = ImageInputBool(merged, "all");
  // A page below 1 becomes page 1, so -3 and 0 both list the first page.
  in.page = std::max<int64_t>(params::IntFromMerged(merged, "page", 1), 1);
  in.page_size = params::IntFromMerged(merged, "page_size", 20);
  // A size below 1 falls back to the default instead of the nearest valid value: 0 gives 20,
  // whereas 500 is cut to 200 by the next check.
  if (in.page_size < 1) in.page_size = 20;
  if (in.page_size > kMaxPageSize) in.page_size = kMaxPageSize;
  return in;
}

// Fetches one page or all pages into rows, then either exports them to a file or emits them as a
// listing. The records are kept only as rows, which all the outputs share.
RunResult RunImageList(const Run& run, const std::string& project) {
  client::Client& c = *run.ctx.client;
  VORN_TRY_ASSIGN(const LsInputs in, ResolveInputs(run.command));
  const int failed_code = in.is_public ? codes::kPublicImageQueryFailed : codes::kImageListFailed;
  const int64_t request_size = in.RequestPageSize();
  const image::ListRequest first =
      image::BuildImageListParams(project, in.is_public, in.url, in.name, in.page, request_size);

  // Each page's records become rows as they come (the public ones filtered
  // by name first), counted toward the walk's budget with the memory the
  // rows take.
  project::WalkBudget budget;
  // The keeper, the table callback and the value stream below capture rows by reference, so it has
  // to outlive them; it is local to this function and lasts until EmitListPage has returned.
  image::ListRows rows;
  // The keeper bundles three operations on rows: add a page, report the current count, and cut
  // back to the first n. The count covers rows kept after filtering, which can be fewer than the
  // records fetched.
  const project::PageKeeper keep{
      [&](jsonv::Array&& records) -> tl::expected<void, std::string> {
        if (in.is_public) records = image::FilterPublicImageRecordsByName(std::move(records), in.name, in.url);
        rows.Add(records, in.is_public);
        // The parameter is a reference to the caller's array, so swapping it with an empty
        // temporary frees the raw records now instead of when the caller lets go of them. They are
        // gone before the budget is asked about the rows.
        jsonv::Array().swap(records);
        // Passes the size of all rows held so far, not just this page's share; an error from the
        // budget goes back to the code that fetches the pages.
        return budget.Hold(rows.Bytes());
      },
      [&] { return rows.size(); }, [&](size_t n) { rows.DropTo(n); }};
  // FetchListPages gets both ways of fetching, a single page and the walk over many, together with
  // the --all switch. Both start from the same first request, so the filters and the starting page
  // are identical.
  VORN_TRY_ASSIGN(const int64_t total,
                  FetchListPages(
                      in.all, failed_code, budget, [&] { return image::FetchImageListPage(c, first, in.is_public); },
                      [&](int64_t total, project::WalkBudget& b, const project::PageKeeper& k) {
                        return image::FetchAllImageListRecords(c, first, in.is_public, total, in.page, request_size,
                                                               b, k);
                      },
                      keep));
  // The export returns here, so a run with --file does not build the listing. It reports the
  // number of rows written next to the total from the fetch, and the two can differ.
  if (!in.file.empty()) {
    return EmitListExport(run, image::WriteImageListFile(in.file, rows), codes::kImageListFailed, in.file,
                          rows.size(), total);
  }

  // The page size passed on is that of the requests, so under --all it is 2000 and not the user's
  // value.
  ListPage list(total, in.page, request_size, [&rows](std::ostream& w, const jsonv::Value& payload) {
    return RenderImageListTable(w, rows, payload);
  });
  // Items are converted to JSON one at a time by index, so this function never builds a second
  // full copy of the listing beside rows.
  list.stream = output::ValueStream{rows.size(), [&rows](size_t i) { return rows.Item(i).ToJSON(); }};
  return EmitListPage(run, std::move(list));
}

RunResult Ls(const Run& run) {
  VORN_TRY_ASSIGN(const std::string project, ImageProject(run));
  return RunImageList(run, project);
}

}  // namespace

// Positional words are accepted, yet the inputs are resolved from the flags and the --json text
// alone.
CommandDef ImageLs() {
  return {.use = "ls",
          .short_help = "List images",
          .long_help = LongHelp(),
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
