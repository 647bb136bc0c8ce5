#pragma once
// A workflow run's submission: one request for the whole batch, then the
// look-up of the tasks the platform creates for it by the batch code.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "client/response.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "wdl/run_inputs.h"
#include "wdl/run_lookups.h"

namespace client {
class Client;
}

namespace wdl {

inline constexpr const char* kSubmitBatchPath = "/api/task/vornTask/saveBatchWorkflow";
inline constexpr const char* kBatchTasksPath = "/api/task/vornTask/userPageTasks";

// The submission body's JSON text, with the analyse parameters of the
// entities (WriteAnalyseParams) written one by one as they are made. A
// body that passes 128 MiB fails as it is written (81201 "request too
// large: the runs take more than 128 MiB").
tl::expected<std::string, codes::CliError> RunSubmissionBody(const std::string& project, const WorkflowDetail& detail,
                                                             const EntityInputs& entities,
                                                             const std::string& output_dir);

// POSTs the body text once (never retried) as JSON with the domain headers
// and the module word "task"; returns the batch code of the answer.
tl::expected<std::string, codes::CliError> SubmitBatch(client::Client& http, std::string body);

// The batch code of an answer: `data` as a text, else its JSON text with the
// double quotes at both ends stripped; "" for a null or absent `data`.
std::string BatchCode(const client::Response& resp);

// The non-empty task ids of the batch, in record order. A failed request
// comes back unchanged; data of another shape fails with 81201
// "unmarshal batch tasks: ...".
tl::expected<std::vector<std::string>, codes::CliError> GetTaskIDsByBatchCode(client::Client& http,
                                                                            const std::string& project,
                                                                            const std::string& batch_code);

// Waits between the look-ups of a new batch's tasks.
using BatchWait = std::function<void(std::chrono::milliseconds)>;
inline constexpr std::chrono::milliseconds kBatchWaits[] = {std::chrono::seconds(1), std::chrono::seconds(3),
                                                            std::chrono::seconds(5)};

// Up to four look-ups, with the waits of kBatchWaits between them, until
// one finds an id; errors count as finding none. Empty when none appeared.
std::vector<std::string> WaitForBatchTasks(client::Client& http, const std::string& project,
                                           const std::string& batch_code, const BatchWait& wait);

// The result payload: task_ids (null when none) and task_id (joined with
// ", "), and batch_code when no id was found.
jsonv::Value BatchResult(const std::vector<std::string>& ids, const std::string& batch_code);

// "异步任务正在运行中，请使用批次号 <code> 查询对应的任务".
std::string BatchPendingMessage(const std::string& batch_code);

}  // namespace wdl
