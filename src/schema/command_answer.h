#pragma once
// Glue between the command-line parser and the schema answer.
#include <string>
#include <string_view>

#include "cli/command.h"
#include "schema/handle.h"

namespace schema {

// HandleSchemaOrDescribe with the command's boolean --schema and --describe
// flags; a flag that is missing or not boolean counts as not set.
Answer HandleSchemaOrDescribe(const cli::Command& cmd, std::string_view command_name);

// The command's path below the program name ("history ls" however it was
// called); "" for the root.
std::string CommandPath(const cli::Command& cmd);

}  // namespace schema
