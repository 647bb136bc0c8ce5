// vorn analysis start: starts one or more offline tasks (see batch.cpp).
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"

namespace cmd {

CommandDef AnalysisStart() { return AnalysisBatchCommand(task::BatchAction::Start); }

}  // namespace cmd
