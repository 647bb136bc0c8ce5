/*
 * Reads the two documentation flags from a parsed command and hands them to the boolean overload;
 * command paths are reduced to registry keys by CommandPathKey.
 */
#include "schema/command_answer.h"

namespace schema {
namespace {

bool BoolFlag(const cli::Command& cmd, std::string_view name) {
  const cli::Flag* f = cmd.LookupFlag(name);
  return f != nullptr && f->type == cli::FlagType::Bool && f->bool_value;
}

}  // namespace

Answer HandleSchemaOrDescribe(const cli::Command& cmd, std::string_view command_name) {
  return HandleSchemaOrDescribe(BoolFlag(cmd, "schema"), BoolFlag(cmd, "describe"), command_name);
}

std::string CommandPath(const cli::Command& cmd) { return CommandPathKey(cmd.CommandPath()); }

}  // namespace schema
