// vorn table ls: the current project's tables, filtered by name.
#include "cmd/commands.h"
#include "cmd/table/shared.h"

namespace cmd {

CommandDef TableLs() {
  return TableListCommand({.use = "ls",
                           .short_help = "List tables",
                           .long_help = "List tables in the current project (user-uploaded + built-in).\n\n"
                                        "Examples:\n  vorn table ls\n  vorn table ls -n sample",
                           .description = "List tables in the current project (user-uploaded + built-in)"},
                          false);
}

}  // namespace cmd
