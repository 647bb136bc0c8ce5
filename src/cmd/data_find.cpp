// vorn data find: the search of src/data/find over the criteria flags and --json.
#include "cmd/commands.h"
#include "cmd/input.h"
#include "data/find.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Find files matching specified criteria: type, name, size, entity, etc.\n"
    "\n"
    "Examples:\n"
    "  vorn data find -n \"*.csv\"\n"
    "  vorn data find -t f -s +100M\n"
    "  vorn data find -e sample123 -a SNP001";

// Several short names differ only in case: -n is the name and -N the SN ID, -t the type and -T the
// time range. A new flag needs a letter that is still free in that exact case.
void Flags(cli::FlagSet& f) {
  f.String("path", "p", "", "Search path (default: current directory)");
  f.String("type", "t", "", "Filter by type: f (file) or d (directory)");
  f.String("name", "n", "", "Filter by name (supports wildcards)");
  f.String("size", "s", "", "Filter by size (e.g., +100M, -1G)");
  f.String("entity", "e", "", "Filter by sample/entity ID");
  f.String("sample", "a", "", "Filter by sample ID (sampleNum)");
  f.String("sn", "N", "", "Filter by SN ID");
  f.String("task", "k", "", "Filter by task ID");
  f.String("workflow", "w", "", "Filter by workflow (\"name\" or \"name version\")");
  f.String("user", "u", "", "Filter by creator");
  f.String("time", "T", "", "Filter by time range (start~end, ~end, or single day)");
  // Find reads page and page-size as integers, so they are kept apart from the text criteria
  // above.
  PagingFlags(f);
}

// The criteria are listed here a second time, without their short names, so a filter added to
// Flags needs an entry here too. The allowed values f and d are stated as data only in this list.
schema::Spec Spec() {
  return {.command = "data find",
          .description = "Find files by criteria",
          .parameters = schema::WithPaging({
              {.name = "path", .type = "string", .description = "Search path"},
              {.name = "type", .type = "string", .description = "Type: f or d", .enum_values = {"f", "d"}},
              {.name = "name", .type = "string", .description = "Name filter"},
              {.name = "size", .type = "string", .description = "Size filter (e.g., +100M, -1G)"},
              {.name = "entity", .type = "string", .description = "Sample/entity ID"},
              {.name = "sample", .type = "string", .description = "Sample ID (sampleNum)"},
              {.name = "sn", .type = "string", .description = "SN ID"},
              {.name = "task", .type = "string", .description = "Task ID"},
              {.name = "workflow", .type = "string", .description = "Workflow (\"name\" or \"name version\")"},
              {.name = "user", .type = "string", .description = "Creator filter"},
              {.name = "time", .type = "string", .description = "Time range (start~end, ~end, or single day)"},
          }),
          .output_schema = schema::TypeMap({{"records", "array"}, {"total", "integer"}})};
}

// Collects the criteria flags, merges them with --json, turns the result into search options and
// emits what the search returns.
RunResult Find(const Run& run) {
  params::FlagValues values;
  // Each criteria key serves both as a flag name and as a key of the merged input. A key added to
  // FindCriteriaKeys therefore needs a text flag of the same name in Flags. Flags that were not
  // given are put in as empty text, their default.
  for (const auto& key : data::FindCriteriaKeys()) values.set(key, run.command.GetString(key));
  auto merged = MergeInput(run.command, values);
  // A failed merge ends the command here, before a search is started with incomplete criteria.
  if (!merged) return tl::unexpected(codes::Error(merged.error()));

  data::FindOptions o;
  o.criteria = data::FindCriteriaFromMerged(*merged);
  // Paging is taken from the flags themselves and not from the merged object that supplies the
  // criteria.
  o.page = run.command.GetInt("page");
  o.page_size = run.command.GetInt("page-size");
  return Emit(run, data::RunFind(run.ctx.config.get(), *run.ctx.client, o));
}

}  // namespace

CommandDef DataFind() {
  return {.use = "find",
          .short_help = "Find files by criteria",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // positional words are accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Find};
}

}  // namespace cmd
