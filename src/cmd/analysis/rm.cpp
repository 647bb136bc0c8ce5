// vorn analysis rm: removes one or more offline tasks (see batch.cpp).
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"

namespace cmd {

CommandDef AnalysisRm() { return AnalysisBatchCommand(task::BatchAction::Remove); }

}  // namespace cmd
