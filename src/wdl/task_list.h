#pragma once
// The workflow tasks of a project, as the task service lists them: the list
// request with its filters, the task rows with their Chinese status labels
// and run durations.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "client/text.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

inline constexpr const char* kTaskListPath = "/api/task/vornTask/userPageTasks";

// "%dh %dm %ds" of end minus start, both "YYYY-MM-DD HH:MM:SS" with an
// optional fraction, read as UTC; the difference in whole seconds, cut
// toward zero (a negative one gives negative parts). The reading error of
// the first text that does not fit otherwise.
tl::expected<std::string, std::string> TimeDifference(std::string_view start, std::string_view end);

// The Chinese label of a task status code ("Submitted" 已提交, ...); any
// other text unchanged.
std::string TaskStatusName(const std::string& status);

// "-" for the empty text.
std::string OrDash(const std::string& s);

// What a listing asks for; texts are sent only when not empty.
struct TaskListFilters {
  std::string project{};
  std::string user{};
  std::string status{};
  std::string name{};
  std::string id{};
  std::string entity{};
  std::string time{};  // "from~to", "day" or "from~"
};

// The list body of the filters; 81001 "--time 参数格式错误" for a time with
// two or more "~".
tl::expected<jsonv::Object, codes::CliError> BuildWdlTaskListBody(const TaskListFilters& f);

struct TaskPage {
  jsonv::Array records;
  int64_t total = 0;
};

// POST the list (module "task", domain headers, idempotent): the records and
// the total of the answer's data; 81001 "unmarshal task list: ..." when the
// data is no {records, total}.
tl::expected<TaskPage, codes::CliError> FetchWdlTaskPage(client::Client& c, const jsonv::Object& body,
                                                         const client::Query& query);

// The row of one record: task_id, sample_id, status, expense, wf_name,
// wf_version, create_user, create_time, duration, finish_time, memo.
jsonv::Value WdlTaskItem(const jsonv::Value& record);

}  // namespace wdl
