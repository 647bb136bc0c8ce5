#include "cmd/history_recorder.h"

namespace cmd {

void RecordRun(cli::Command*, cli::Command*, const std::vector<std::string>&, const cli::Result&) {}

}  // namespace cmd
