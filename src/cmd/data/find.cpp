// vorn data find: the search of src/data/find over the criteria flags and --json.
#include "cmd/commands.h"
#include "cmd/input.h"
#include "codes/try.h"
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

// Flags and Spec both build from this list, so the command line and the published schema stay in
// step. A criterion added here also has to appear in data::FindCriteriaKeys, or Find does not read
// it from the flags.
std::vector<FlagDef> Defs() {
  // The paging flags that Find reads as "page" and "page-size" are not in the list below; they
  // come from this wrapper.
  return WithPagingDefs({
      {.name = "path",
       .shorthand = "p",
       .help = "Search path (default: current directory)",
       .description = "Search path"},
      {.name = "type",
       .shorthand = "t",
       .help = "Filter by type: f (file) or d (directory)",
       .description = "Type: f or d",
       .enum_values = {"f", "d"}},
      {.name = "name", .shorthand = "n", .help = "Filter by name (supports wildcards)", .description = "Name filter"},
      {.name = "size",
       .shorthand = "s",
       .help = "Filter by size (e.g., +100M, -1G)",
       .description = "Size filter (e.g., +100M, -1G)"},
      {.name = "entity", .shorthand = "e", .help = "Filter by sample/entity ID", .description = "Sample/entity ID"},
      {.name = "sample",
       .shorthand = "a",
       .help = "Filter by sample ID (sampleNum)",
       .description = "Sample ID (sampleNum)"},
      {.name = "sn", .shorthand = "N", .help = "Filter by SN ID", .description = "SN ID"},
      {.name = "task", .shorthand = "k", .help = "Filter by task ID", .description = "Task ID"},
      {.name = "workflow",
       .shorthand = "w",
       .help = "Filter by workflow (\"name\" or \"name version\")",
       .description = "Workflow (\"name\" or \"name version\")"},
      {.name = "user", .shorthand = "u", .help = "Filter by creator", .description = "Creator filter"},
      {.name = "time",
       .shorthand = "T",
       .help = "Filter by time range (start~end, ~end, or single day)",
       .description = "Time range (start~end, ~end, or single day)"},
  });
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "data find",
          .description = "Find files by criteria",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"records", "array"}, {"total", "integer"}})};
}

// Gathers the criteria flags, merges them with the JSON input, turns the result into search
// options and hands these to data::RunFind. A failed merge returns before the search starts.
RunResult Find(const Run& run) {
  params::FlagValues values;
  // The same key names the flag and the merged entry, so each criteria key needs a flag of that
  // name in Defs. Flags left out are set too, with whatever GetString gives for them.
  for (const auto& key : data::FindCriteriaKeys()) values.set(key, run.command.GetString(key));
  VORN_TRY_ASSIGN(auto merged, MergeInput(run.command, values));

  data::FindOptions o;
  // Criteria come from the merged input, not from the flags, so that a criterion given in --json
  // takes part in the search. The paging values below are read straight from the flags.
  o.criteria = data::FindCriteriaFromMerged(merged);
  o.page = run.command.GetInt("page");
  o.page_size = run.command.GetInt("page-size");
  // The search is told about ndjson up front, because the choice of format affects how RunFind is
  // asked to work and not just how Emit prints.
  o.ndjson = run.ctx.format == output::Format::Ndjson;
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
