/*
 * Turns the steps into a four-column table, one row per step in the order StepsBySubmitTime gives
 * them.
 */
#include "cmd/workflow/task_tables.h"

#include <ostream>

#include "output/table.h"

namespace cmd {

void RenderWorkflowLogTable(std::ostream& w, const wdl::StepMap& steps) {
  std::vector<output::Row> rows;
  for (const auto* step : wdl::StepsBySubmitTime(steps)) {
    // front() on an empty list is undefined, so a step without shards gets a blank state.
    const std::string state = step->second.empty() ? "" : step->second.front().execution_status;
    rows.push_back({wdl::WorkflowStepLabel(step->first), state, "-", "-"});
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"步骤", "状态", "总耗时(H)", "设置内存(GB)"};
  output::RenderListTable(w, cfg, rows);
}

}  // namespace cmd
