// vorn table find: the current project's tables whose name matches a pattern.
#include "cmd/commands.h"
#include "cmd/table.h"

namespace cmd {
namespace {

void Flags(cli::FlagSet& f) { TableNameFlags(f, "Filter by table name (supports wildcards)"); }

schema::Spec Spec() {
  return {.command = "table find",
          .description = "Find tables by name (supports wildcards)",
          .parameters = TableParameters(false),
          .output_schema = TableListOutputSchema()};
}

RunResult Find(const Run& run) { return RunTableList(run, true); }

}  // namespace

CommandDef TableFind() {
  return {.use = "find",
          .short_help = "Find tables by name",
          .long_help = "Find tables by name (supports wildcards).\n\n"
                       "Examples:\n  vorn table find\n  vorn table find -n sample_*",
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = Flags,
          .schema = Spec,
          .run = Find};
}

}  // namespace cmd
