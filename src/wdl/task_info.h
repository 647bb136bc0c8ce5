#pragma once
// One workflow task in full: its record, the inputs it ran with, its output
// files by category, its job steps and every shard's logs.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "wdl/job_steps.h"

namespace client {
class Client;
}

namespace wdl {

// GET getUserTaskById (domain headers, idempotent): the answer's data as an
// object; an empty or null data an empty object. "unmarshal ..." as the
// plain error of data that is no object.
tl::expected<jsonv::Object, codes::Error> FetchWdlTaskRecord(client::Client& c, const std::string& task_id);

struct TaskInput {
  std::string variable;  // the declaration's name after its first "."
  std::string type;      // the rule without "?", up to its first blank
  std::string value;     // the value's text form; "-" without one
};
// The declarations of taskDetail.req.wfWorkflow.inputs with the values of
// taskDetail.req.analyseParam.inputs, sorted by variable.
std::vector<TaskInput> ExtractWdlTaskInputs(const jsonv::Object& record);
// Declarations past kMaxWorkflowInputs: "too many inputs: ...".
tl::expected<void, std::string> CheckWdlTaskInputs(const jsonv::Object& record);

struct TaskOutputFile {
  std::string name;
  std::string file_extension;
};
struct TaskOutput {
  std::string category;
  std::string file_name;
};
// GET getOldTaskOutput; 81101 "unmarshal task output: ..." for another shape.
tl::expected<std::vector<TaskOutputFile>, codes::CliError> FetchWdlTaskOutputFiles(client::Client& c,
                                                                                   const std::string& task_id);
std::vector<TaskOutput> BuildWdlTaskOutputs(const std::vector<TaskOutputFile>& files);

struct TaskLogEntry {
  std::string step_label;
  int64_t shard_no = 0;  // from 1
  std::string log_type;  // "stdout" or "stderr"
  std::string content;
};
// Every shard's stdout and stderr, steps by submit time; paths that are
// empty and requests that fail are skipped.
std::vector<TaskLogEntry> FetchWdlTaskLogEntries(client::Client& c, const std::string& task_id,
                                                 const StepMap& steps);

// The payload of `workflow task_info`: 81101 "任务不存在" for a task without
// a record; the sections whose requests fail are left out.
tl::expected<jsonv::Object, codes::CliError> BuildWdlTaskInfo(client::Client& c, const std::string& task_id);

}  // namespace wdl
