#pragma once
// Describing a run of the command tree for the recorder. Header-only so the
// history library itself does not depend on the command tree.
#include <string>
#include <vector>

#include "cli/command.h"
#include "history/recorder.h"

namespace history {

inline FlagValue FromCliFlag(const cli::Flag& f) {
  FlagValue v;
  v.name = f.name;
  switch (f.type) {
    case cli::FlagType::Bool: v.kind = FlagKind::Bool; break;
    case cli::FlagType::Int: v.kind = FlagKind::Int; break;
    case cli::FlagType::StringArray: v.kind = FlagKind::StringArray; break;
    case cli::FlagType::String: v.kind = FlagKind::String; break;
  }
  v.bool_value = f.bool_value;
  v.int_value = f.int_value;
  v.string_value = f.string_value;
  v.array_value = f.array_value;
  return v;
}

// The path, the flags given on the command line and the arguments of the
// command that ran. The caller adds the outcome (failed, exit_code,
// error_text) and history_enabled.
inline RunRecord FromCommand(const cli::Command& cmd, const std::vector<std::string>& args) {
  RunRecord run;
  run.command_path = cmd.CommandPath();
  for (const auto& name : cmd.ChangedFlagOrder()) {
    if (const cli::Flag* f = cmd.LookupFlag(name); f != nullptr && f->changed) run.flags.push_back(FromCliFlag(*f));
  }
  run.args = args;
  return run;
}

}  // namespace history
