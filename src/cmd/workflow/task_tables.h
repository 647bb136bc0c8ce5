#pragma once
// The tables the workflow task commands share: the job-step table of a
// task's details and of its step logs.
#include <iosfwd>

#include "wdl/job_steps.h"

namespace cmd {

// Steps by first submit time (steps without one last): label, the first
// shard's state, and "-" for the total time and memory columns.
void RenderWorkflowLogTable(std::ostream& w, const wdl::StepMap& steps);

}  // namespace cmd
