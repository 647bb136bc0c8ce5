// vorn analysis cancel: cancels one or more offline tasks (see batch.cpp).
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"

namespace cmd {

CommandDef AnalysisCancel() { return AnalysisBatchCommand(task::BatchAction::Cancel); }

}  // namespace cmd
