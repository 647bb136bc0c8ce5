#pragma once
// Starting and cancelling workflow tasks in one batch request, the look-up
// of which task numbers exist before a cancel, and what each reports.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"

namespace client {
class Client;
}

namespace wdl {

// The texts without empty ones and repeats, first occurrences in place.
std::vector<std::string> DedupeNonEmptyStrings(const std::vector<std::string>& texts);

// The task ids a start or a cancel acts on: DedupeNonEmptyStrings of the
// given ones; 30904 when none is left.
tl::expected<std::vector<std::string>, codes::CliError> RequestedWdlTasks(const std::vector<std::string>& ids);

// The task numbers among `numbers` the task list knows: one look-up (page
// 1, limit 2000, keyword the numbers joined by ","); none without a request
// when no number is left.
tl::expected<std::set<std::string>, codes::CliError> FetchExistingWdlTaskNumbers(client::Client& c,
                                                                                 const std::string& project,
                                                                                 const std::vector<std::string>& numbers);

struct CancelPartition {
  std::vector<std::string> existing;
  std::vector<std::string> missing;
};
tl::expected<CancelPartition, codes::CliError> PartitionWdlCancelTasks(client::Client& c, const std::string& project,
                                                                       const std::vector<std::string>& numbers);

// 30901 naming the missing numbers (joined by ", ") in both languages.
codes::CliError NoWdlTaskExists(const std::vector<std::string>& missing);

// One task the service did not act on.
struct Unmatched {
  std::string task_id;
  std::string msg;
};
struct BatchAnswer {
  int64_t count = 0;
  std::vector<Unmatched> unmatched;
};

// POST startTasks or cancelTasks (`start` true or false) with the ids (module
// "task", domain headers, sent once). What of the answer does not decode
// counts as 0 and no unmatched entries.
tl::expected<BatchAnswer, codes::CliError> SendWdlTaskBatch(client::Client& c, const std::string& project, bool start,
                                                            const std::vector<std::string>& ids);

// The report of a start: the success line "成功操作<count>个任务 <ids>", the
// count line "失败操作<n>个任务" (only with unmatched entries) and one line per
// unmatched entry (its msg when it begins with the id, else "<id> <msg>").
struct StartReport {
  std::string success;  // the success line and the count line, joined by "\n"
  std::string failed;   // the failure lines, joined by "\n"
  std::string message;  // all lines, joined by "\n"
};
StartReport BuildWdlStartReport(const std::vector<std::string>& requested, const BatchAnswer& answer);

struct CancelItem {
  std::string task_id;
  std::string status;   // "success" or "failed"
  std::string message;  // "-", "Task not found" or "Task cannot be cancelled"
};
std::vector<CancelItem> BuildWdlCancelResultItems(const std::vector<std::string>& requested,
                                                  const std::vector<std::string>& missing,
                                                  const std::set<std::string>& unmatched);

}  // namespace wdl
