/*
 * Checks the local input of a shell task, writes its JSON body and posts it. ReadShellFile reads
 * the command file and has ShellFileLines split it; lines must be enciphered before they go into
 * ShellTask::shells, since Body does no enciphering of its own. SubmitShellTask posts the body and
 * has FirstSubTaskID pick the new id out of the answer; an answer without an id counts as a
 * failure.
 */
#include "task/shell_run.h"

#include "client/client.h"
#include "codes/try.h"
#include "task/run_failed.h"
#include "platform/civil_time.h"
#include "platform/local_files.h"
#include "jsonv/members.h"
#include "task/list_body.h"
#include "text/text_util.h"

namespace task {


namespace {

// The explicit length of 8 keeps the final NUL in the set; built from the literal alone, the view
// would end before it.
constexpr std::string_view kForbiddenPathChars{"<>:\"|?*\0", 8};

}  // namespace

tl::expected<std::string, std::string> CheckOutputPath(std::string_view raw) {
  if (raw.empty()) return std::string();
  std::string_view path = text::TrimSpace(raw);
  if (path.empty()) return tl::unexpected(std::string("路径无效，输出路径不能为空"));
  if (path.find_first_of(kForbiddenPathChars) != std::string_view::npos) {
    return tl::unexpected(std::string("路径无效，输出路径包含非法字符"));
  }
  return std::string(path);
}

std::vector<std::string> ShellFileLines(std::string_view content, size_t limit) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= content.size() && lines.size() < limit) {
    size_t lf = content.find('\n', start);
    if (lf == std::string_view::npos) lf = content.size();
    std::string_view line = content.substr(start, lf - start);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // "a\r\n\r\nb" gives a and b, because the middle line is empty once its carriage return is
    // gone. Dropped lines do not count towards the limit.
    if (!line.empty()) lines.emplace_back(line);
    start = lf + 1;
  }
  return lines;
}

tl::expected<std::vector<std::string>, std::string> ReadShellFile(const std::string& path) {
  auto content = platform::ReadRegularFile(path);
  if (!content) return tl::unexpected(path + " 文件不存在");
  // Asking for one line more than allowed tells a full file from an oversized one: 100000 lines
  // pass, while the 100001st stops the split and fails the check below.
  auto lines = ShellFileLines(*content, kMaxShellLines + 1);
  if (lines.size() > kMaxShellLines) {
    return tl::unexpected(path + " 行数超过上限 " + std::to_string(kMaxShellLines));
  }
  return lines;
}

std::string DefaultTaskName(const std::string& project_name, std::time_t now) {
  std::tm tm{};
  char stamp[32] = "";
  // If the local time cannot be had, the stamp stays empty and the name ends in the dash.
  if (platform::LocalTime(now, tm)) std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &tm);
  return project_name + "-" + stamp;
}

std::string ShellTask::Body() const {
  // One object with its keys sorted: those before "shells", the lines, those
  // after it.
  jsonv::Object head = jsonv::Object::Map();
  // A new key must go into the half and the place its name sorts to: "seting" is the last before
  // "shells", "taskName" the first after it.
  head.set("computingNameTemp", model);
  head.set("csFileNmme", "");
  head.set("fileParams", jsonv::Array{});
  head.set("imageId", image);
  if (!mounts.empty()) head.set("mountList", mounts);
  head.set("projectId", project_id);
  head.set("projectName", project_name);
  head.set("resource_id", resource_id);
  head.set("resource_type", resource_type);
  head.set("seting", "0");
  jsonv::Object tail = jsonv::Object::Map();
  tail.set("taskName", task_name);
  tail.set("taskType", "2");
  tail.set("virtualPath", virtual_path);
  tail.set("workspaceId", workspace_id);
  ListBody body(head, "shells");
  for (const std::string& s : shells) body.Add(s);
  return std::move(body).Finish(tail);
}

tl::expected<std::string, std::string> FirstSubTaskID(const jsonv::Value& data) {
  if (data.is_null()) return std::string();
  VORN_TRY_ASSIGN(auto top, jsonv::AsObject(data, "(offline run)"));
  const jsonv::Value* subs = top->find("subTasks");
  // The exact spelling wins; find_ci is asked only when that is absent.
  if (subs == nullptr) subs = top->find_ci("subTasks");
  if (subs == nullptr || subs->is_null()) return std::string();
  auto read = [](const jsonv::Object& o, std::string& id) { return jsonv::ReadText(o, "taskId", id); };
  VORN_TRY_ASSIGN(auto list, jsonv::ReadList<std::string>(*subs, "sub-tasks", "sub-task", read));
  // Only the first entry counts: if its id is empty, the later ones are not tried.
  return list.empty() ? std::string() : list.front();
}

tl::expected<std::string, codes::CliError> SubmitShellTask(client::Client& http, const ShellTask& task) {
  // Not marked idempotent, unlike the look-ups, since sending it again could create a second task.
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "POST", kShellRunPath,
                                      {client::WithRawBody("application/json", task.Body()), client::WithDomain()}));
  std::string id;
  if (resp.Data) {
    auto first = FirstSubTaskID(*resp.Data);
    if (!first) return tl::unexpected(RunFailed("unmarshal offline run: " + first.error()));
    id = std::move(*first);
  }
  // Missing data, null data and an empty id all end up here.
  if (id.empty()) return tl::unexpected(RunFailed("未返回任务ID"));
  return id;
}

}  // namespace task
