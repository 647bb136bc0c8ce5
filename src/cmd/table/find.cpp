// vorn table find: the current project's tables whose name matches a pattern.
#include "cmd/commands.h"
#include "cmd/table/shared.h"

namespace cmd {

CommandDef TableFind() {
  return TableListCommand({.use = "find",
                           .short_help = "Find tables by name",
                           .long_help = "Find tables by name (supports wildcards).\n\n"
                                        "Examples:\n  vorn table find\n  vorn table find -n sample_*",
                           .description = "Find tables by name (supports wildcards)"},
                          true);
}

}  // namespace cmd
