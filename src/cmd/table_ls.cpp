// vorn table ls: the current project's tables, filtered by name.
#include "cmd/commands.h"
#include "cmd/table.h"

namespace cmd {
namespace {

// Passes only the help text; TableNameFlags adds the name flag and the paging flags together.
void Flags(cli::FlagSet& f) { TableNameFlags(f, "Filter by table name (supports wildcards)"); }

schema::Spec Spec() {
  return {.command = "table ls",
          .description = "List tables in the current project (user-uploaded + built-in)",
          .parameters = TableParameters(false),
          .output_schema = TableListOutputSchema()};
}

// The false keeps "*" and "?" from acting as wildcards in the name; all other work is shared with
// find.
RunResult Ls(const Run& run) { return RunTableList(run, false); }

}  // namespace

// Stores the three functions above without calling them, so building the definition needs no
// context.
CommandDef TableLs() {
  return {.use = "ls",
          .short_help = "List tables",
          .long_help = "List tables in the current project (user-uploaded + built-in).\n\n"
                       "Examples:\n  vorn table ls\n  vorn table ls -n sample",
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
