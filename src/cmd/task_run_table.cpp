/*
 * Prints a task submission's result, trying three forms in turn: plain text for a payload that is
 * no object, one line for a pending batch, else a table of task ids.
 */
#include "cmd/task_run_table.h"

#include <ostream>

#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
#include "wdl/run_submit.h"

namespace cmd {

namespace {
constexpr int kValueWidth = 80;
}  // namespace

output::EmitResult RenderTaskRunTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& o = payload.as_object();
  if (const jsonv::Value* batch = o.find("batch_code"); batch != nullptr && batch->is_string() &&
                                                         !batch->as_string().empty()) {
    // The code is payload text, so it is sanitized before it reaches the output.
    w << wdl::BatchPendingMessage(text::SanitizeText(batch->as_string(), text::Keep::Line)) << "\n";
    return {};
  }
  const jsonv::Value* id = o.find("task_id");
  // A missing task_id still gets its row, filled from a default-constructed value.
  output::KVPairs pairs{{"TASK_ID", output::DefaultText(id != nullptr ? *id : jsonv::Value())}};
  if (const jsonv::Value* ids = o.find("task_ids"); ids != nullptr) pairs.emplace_back("TASK_IDS", output::DefaultText(*ids));
  output::RenderKVTableNoHeader(w, pairs, kValueWidth);
  return {};
}

}  // namespace cmd
