#pragma once
// What `data copy` and `data move` share: their inputs, the report of failed
// checks of several sources (a validation-failed result with one record per
// source; the failed check of one source is the library's CLI error) and the
// pieces of the submitted-task result (src/transfer/copy_move_task).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "cmd/command.h"
#include "transfer/copy_move_task.h"
#include "transfer/task_answer.h"

namespace cmd {

// One failed check as the result lists it; message and hint are the Chinese
// texts of the code's row ("操作失败" and "请稍后重试" for a code without one).
struct FailedItem {
  std::string path;
  int business_code = 0;
  std::string message;
  std::string hint;

  jsonv::Value ToJSON() const;  // path, business_code, message, hint
};
FailedItem NewFailedItem(std::string path, int code);
std::vector<FailedItem> FailedItemsOf(const std::vector<transfer::CheckFailure>& failures);

// --path/-p, the sources of a copy or move (`verb`: "copy", "move"), and the
// "row" list that only --json carries.
FlagDef TransferPathDef(const std::string& verb);
FlagDef TransferRowDef();

// The sources and target of a copy or move, read from the merged input.
struct TransferInput {
  jsonv::Object merged;
  std::vector<std::string> paths;  // absolute, in input order, never empty
  std::string target;              // as given
};

// Merges the flags (`flag_keys`: flag name to merged key) with --json, takes
// the sources (resolved against the current data directory) and the target,
// and checks that the target lies under /Files (else target_code).
tl::expected<TransferInput, codes::CliError> ReadTransferInput(const Run& run,
                                                               const std::vector<std::string>& flags,
                                                               const std::string& batch_hint, int path_array_code,
                                                               int target_code);

// The first non-empty text of the merged keys; "" when none.
std::string FirstText(const jsonv::Object& merged, std::initializer_list<const char*> keys);

// What failed in a check of several sources.
struct ValidationFailure {
  std::string op{};  // "copy" or "move"
  std::vector<std::string> paths{};
  std::string target{};
  std::string target_project{};  // copy only
  std::string copy_scope{};      // copy only
  size_t passed = 0;
  std::vector<FailedItem> failed{};
};

// One record per source path, in order: "failed" with the first failed item
// of exactly that path (its exit code, message and error on the line), else
// "check_passed".
std::vector<output::RecordLine> ValidationRecords(const std::vector<std::string>& paths, const std::string& target,
                                                  const std::vector<FailedItem>& failed);

// Writes the validation-failed result (exit code 2 in the envelope, the
// error of 10601 for a copy or 10701 for a move); the process still ends 0.
RunResult EmitTransferValidationFailed(const Run& run, const ValidationFailure& f);

// {path, status: "validated"} per path.
jsonv::Array ValidatedItems(const std::vector<std::string>& paths);

// The result's records: one per source {path, status: source_status,
// details: {stage: "object_validation"}}, then the task record {id, status:
// "running", details: task_details}.
std::vector<output::RecordLine> TaskRecords(const std::vector<std::string>& paths, std::string_view source_status,
                                            const std::string& task_id, jsonv::Object task_details);

// The result payload's common members: task_id, status, target, total_count,
// auto_renamed (also true with renamed items), operation_record_hint, items
// or path, renamed_items when the platform listed any.
jsonv::Object TaskPayload(const transfer::TaskAnswer& answer, const std::vector<std::string>& paths,
                          const std::string& target, const std::string& record_hint);

}  // namespace cmd
