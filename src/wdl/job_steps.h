#pragma once
// The job steps of a workflow task and their shards, as the task service
// sends them; the choice of steps and shards by a name "step" or "step-N";
// step labels and the order in which steps are shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

struct JobStepShard {
  std::string stdout_path;  // "stdout"
  std::string stderr_path;  // "stderr"
  std::string submittime;   // "YYYY-MM-DD HH:MM:SS"
  std::string execution_status;  // "executionStatus"
};

// Step key ("wf.sub.align") to its shards, in the answer's order.
using StepMap = std::vector<std::pair<std::string, std::vector<JobStepShard>>>;

// POST getJobStepInfo for the task (domain headers, idempotent); an empty or
// null data is no step. 81301 "unmarshal job step: ..." for another shape.
tl::expected<StepMap, codes::CliError> FetchJobStepData(client::Client& c, const std::string& task_id);
tl::expected<StepMap, std::string> DecodeStepMap(const jsonv::Value& data);

// The steps as JSON: key to the list of shards, members left out when empty.
jsonv::Value StepMapValue(const StepMap& steps);

struct NameFilter {
  std::string step;
  std::optional<int64_t> shard_index;  // zero-based
};

// "align" (no shard), "align-2" (index 1); a text after the last "-" that is
// no whole number above 0: "指定线程数有误".
tl::expected<NameFilter, std::string> ParseNameFilter(std::string_view name);

// The steps whose key ends with `step`, each reduced to the one shard when an
// index is given. "<key>的线程数取值范围为<range>" when a matching step lacks
// that shard; "未找到步骤：<step>" when none matches.
tl::expected<StepMap, std::string> FilterStepData(const StepMap& steps, const std::string& step,
                                                  std::optional<int64_t> shard_index);

// The "stdout" or "stderr" path of one shard of the first step whose key
// ends with `step`; the same errors as FilterStepData.
tl::expected<std::string, std::string> GetKeyEndswithValue(const StepMap& steps, const std::string& step,
                                                           int64_t shard_index, std::string_view log_type);

// "1 2 ... n"; "" below 1.
std::string ShardRange(int64_t n);

// "wf.sub.align" as "wf.align"; a key with fewer than two parts unchanged.
std::string WorkflowStepLabel(const std::string& key);

// The steps ordered by their first shard's submittime (a step without one
// last), ties in the answer's order.
std::vector<const StepMap::value_type*> StepsBySubmitTime(const StepMap& steps);

}  // namespace wdl
