#pragma once
#include <string>
#include <vector>

#include "cli/command.h"
#include "cmd/context.h"
#include "history/recorder.h"

namespace cmd {

// Records one run in the command history (all but the excluded runs).
// `ran` is the command the parser ran (its context holds the configuration
// when the pre-run hook ran), `executed` the command found by the words of
// the command line, `args` the positional arguments the parser gave `ran`.
// A failure to record is one "warning: ..." line on the error stream.
void RecordRun(const Streams& io, cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
               const cli::Result& result);

// The run as the recorder sees it: the path of `executed`, the flags given
// on the command line that `executed` sees, the arguments (only when
// `executed` is the command that ran), the outcome and the history switch.
history::RunRecord DescribeRun(cli::Command* ran, cli::Command* executed, const std::vector<std::string>& args,
                               const cli::Result& result);

}  // namespace cmd
