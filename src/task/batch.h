#pragma once
// Start, cancel and remove offline tasks in one request per batch.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"

namespace task {

enum class BatchAction { Start, Cancel, Remove };

// "start", "cancel", "rm".
const char* BatchActionWord(BatchAction action);
// The endpoint each action posts to.
const char* BatchActionPath(BatchAction action);

// The argument split at every ",", each part trimmed; empty parts stay.
std::vector<std::string> SplitTaskIDs(std::string_view argument);

// The first trimmed, non-empty part of the argument that is not a signed
// 64-bit decimal integer; none when every part is one (empty parts pass).
std::optional<std::string> FirstNonNumericTaskID(std::string_view argument);
// "任务ID必须是数字: <part>", the text of that refusal.
std::string NonNumericTaskIDMessage(const std::string& part);

struct BatchResult {
  std::vector<std::string> task_ids;  // SplitTaskIDs of the argument
  std::string success;                // "" when none
  std::string failed;                 // "" when none
};

// POST {"projectId": project, "taskIds": the parts joined by ","} with the
// domain headers, idempotent, without a module word. Start reads "msg" of the
// answer ("<argument as typed> <msg>"); cancel and remove read "successList"
// and "failList" ("成功操作%d个任务 ..." and "失败操作%d个任务 ..."). An answer
// that does not decode leaves the texts empty; a client error comes back
// unchanged.
tl::expected<BatchResult, codes::CliError> RunBatchAction(client::Client& http, BatchAction action,
                                                          const std::string& argument, const std::string& project);

// The texts of an answer body, as RunBatchAction reads them.
BatchResult ReadBatchAnswer(BatchAction action, const std::string& argument, const std::string& body);

// The message of a result: the success text, then a line feed and the
// failure text when there is one.
std::string BatchMessage(const BatchResult& r);

}  // namespace task
