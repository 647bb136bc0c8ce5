#pragma once
#include <string>
#include <vector>

#include "cli/command.h"

namespace cmd {

// Records one run in the command history (all but the excluded runs).
// `ran` is the command the parser ran (its context holds the configuration
// when the pre-run hook ran), `executed` the command found by the words of
// the command line.
void RecordRun(cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
               const cli::Result& result);

}  // namespace cmd
