#pragma once
// The table of a task submission's result, shared by `analysis run` and
// `workflow run`.
#include <iosfwd>

#include "jsonv/value.h"
#include "output/emit.h"

namespace cmd {

// A payload {"task_id": ..., ["task_ids": [...]], ["batch_code": ...]}:
// a non-empty batch_code text prints only the line telling the user to look
// the tasks up by that batch; otherwise a key/value table without header of
// TASK_ID and, when the key is present at all, TASK_IDS, values in their
// default text form cut at 80 cells. Any other payload prints in its default
// text form. Never fails.
output::EmitResult RenderTaskRunTable(std::ostream& w, const jsonv::Value& payload);

}  // namespace cmd
