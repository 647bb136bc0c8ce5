/*
 * Starts or cancels many workflow tasks with one request and turns the answers into texts for the
 * user. RequestedWdlTasks cleans the given ids first. A cancel can then be split by
 * PartitionWdlCancelTasks, which asks the task list which numbers exist. SendWdlTaskBatch posts
 * the ids and decodes the answer into a BatchAnswer, from which BuildWdlStartReport words a start,
 * while BuildWdlCancelResultItems rates each cancelled id. The functions share no state and pass
 * everything through arguments and results.
 */
#include "wdl/task_batch.h"

#include <algorithm>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "wdl/errors.h"
#include "wdl/task_list.h"

namespace wdl {
namespace {

std::string Join(const std::vector<std::string>& texts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) out += (i > 0 ? sep : "") + texts[i];
  return out;
}

// The pointer leads into `o`, so it must not outlive that value. Null stands both for an absent
// member and for one that is not a string.
const std::string* TextMember(const jsonv::Value& o, const char* key) {
  const jsonv::Value* v = o.get(key);
  return v != nullptr && v->is_string() ? &v->as_string() : nullptr;
}

}  // namespace

std::vector<std::string> DedupeNonEmptyStrings(const std::vector<std::string>& texts) {
  std::set<std::string> seen;
  std::vector<std::string> out;
  for (const auto& t : texts) {
    // insert().second is true only the first time a text is seen, so {"b", "", "a", "b"} gives
    // {"b", "a"}. The set only detects repeats; the vector keeps the caller's order.
    if (!t.empty() && seen.insert(t).second) out.push_back(t);
  }
  return out;
}

tl::expected<std::vector<std::string>, codes::CliError> RequestedWdlTasks(const std::vector<std::string>& ids) {
  auto requested = DedupeNonEmptyStrings(ids);
  if (requested.empty()) return tl::unexpected(codes::New(codes::kWdlTaskParameter));
  return requested;
}

tl::expected<std::set<std::string>, codes::CliError> FetchExistingWdlTaskNumbers(client::Client& c,
                                                                                 const std::string& project,
                                                                                 const std::vector<std::string>& numbers) {
  const auto wanted = DedupeNonEmptyStrings(numbers);
  std::set<std::string> out;
  if (wanted.empty()) return out;
  jsonv::Object body = jsonv::Object::Map();
  body.set("projectId", project);
  body.set("keyword", Join(wanted, ","));
  for (const char* key : {"startTime", "endTime", "taskFinishTimeStart", "taskFinishTimeEnd", "wfName"}) {
    body.set(key, "");
  }
  body.set("unTaskIds", jsonv::Array{});
  VORN_TRY_ASSIGN(const auto& page, FetchWdlTaskPage(c, body, {{"page", {"1"}}, {"limit", {"2000"}}}));
  // Ids are taken as the page gives them, without comparing them with `wanted`.
  // PartitionWdlCancelTasks only tests its own numbers against the set, so further ids change
  // nothing there. Records without a non-empty string id are passed over.
  for (const auto& r : page.records) {
    const std::string* id = TextMember(r, "taskId");
    if (id != nullptr && !id->empty()) out.insert(*id);
  }
  return out;
}

// Walks the numbers as given, so order and repeats survive: {"7", "8", "7"} with only "7" known
// gives existing {"7", "7"} and missing {"8"}. An empty number ends up in missing, because the
// look-up never puts one in its set. A failed look-up is returned as an error, not as missing
// tasks.
tl::expected<CancelPartition, codes::CliError> PartitionWdlCancelTasks(client::Client& c, const std::string& project,
                                                                       const std::vector<std::string>& numbers) {
  VORN_TRY_ASSIGN(const auto& known, FetchExistingWdlTaskNumbers(c, project, numbers));
  CancelPartition p;
  for (const auto& n : numbers) (known.count(n) > 0 ? p.existing : p.missing).push_back(n);
  return p;
}

codes::CliError NoWdlTaskExists(const std::vector<std::string>& missing) {
  // The platform words this message in English for both languages.
  const std::string joined = Join(missing, ", ");
  return WdlError(codes::kWdlTaskNotFound,
                  {{"detail_message_zh", "Task " + joined + " does not exist"},
                   {"detail_message_en", "Task(s) " + joined + " do not exist"}});
}

tl::expected<BatchAnswer, codes::CliError> SendWdlTaskBatch(client::Client& c, const std::string& project, bool start,
                                                            const std::vector<std::string>& ids) {
  jsonv::Array list;
  for (const auto& id : ids) list.emplace_back(id);
  jsonv::Object body = jsonv::Object::Map();
  body.set("projectId", project);
  body.set("taskIds", jsonv::Value(std::move(list)));
  // Unlike the request in FetchWdlTaskPage, this one is not marked idempotent, because it changes
  // the state of tasks.
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "task"), "POST",
                                  start ? "/api/task/vornTask/startTasks" : "/api/task/vornTask/cancelTasks",
                                  {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain()}));
  BatchAnswer a;
  if (!resp.Data || !resp.Data->is_object()) return a;
  if (const jsonv::Value* count = resp.Data->get("count")) a.count = jsonv::WholeNumber(*count).value_or(0);
  if (const jsonv::Value* unmatched = resp.Data->get("unmatched"); unmatched != nullptr && unmatched->is_array()) {
    for (const auto& u : unmatched->as_array()) {
      const std::string* id = TextMember(u, "taskId");
      const std::string* msg = TextMember(u, "msg");
      // An entry lacking its id or message is kept with "" in that place, so the size of
      // `unmatched` still equals the number of entries the service listed.
      a.unmatched.push_back({id ? *id : "", msg ? *msg : ""});
    }
  }
  return a;
}

// For requested {"7", "8"}, count 1 and an unmatched "8" with msg "8 is running", `success` is
// "成功操作1个任务 7", a line break and "失败操作1个任务"; `failed` is "8 is running". The first number is the
// count from the service, while the ids after it are the requested ones not listed as unmatched.
StartReport BuildWdlStartReport(const std::vector<std::string>& requested, const BatchAnswer& answer) {
  std::set<std::string> failed;
  std::vector<std::string> failure_lines;
  for (const auto& u : answer.unmatched) {
    failed.insert(u.task_id);
    // rfind from position 0 tests only the start of the message. It keeps the id from being
    // printed twice when the service already put it there; an empty message takes the other branch
    // and yields the id and a blank.
    const bool leads = !u.msg.empty() && u.msg.rfind(u.task_id, 0) == 0;
    failure_lines.push_back(leads ? u.msg : u.task_id + " " + u.msg);
  }
  std::vector<std::string> started;
  for (const auto& id : requested) {
    if (failed.count(id) == 0) started.push_back(id);
  }
  StartReport r;
  r.success = "成功操作" + std::to_string(answer.count) + "个任务 " + Join(started, " ");
  if (!answer.unmatched.empty()) r.success += "\n失败操作" + std::to_string(answer.unmatched.size()) + "个任务";
  r.failed = Join(failure_lines, "\n");
  r.message = r.success + (failure_lines.empty() ? "" : "\n" + r.failed);
  return r;
}

std::vector<CancelItem> BuildWdlCancelResultItems(const std::vector<std::string>& requested,
                                                  const std::vector<std::string>& missing,
                                                  const std::set<std::string>& unmatched) {
  std::vector<CancelItem> out;
  for (const auto& id : requested) {
    // Missing is tested before unmatched, so an id found in both reports "Task not found". Each
    // requested entry yields one item, in request order, and success is what remains when neither
    // list names the id.
    if (std::find(missing.begin(), missing.end(), id) != missing.end()) {
      out.push_back({id, "failed", "Task not found"});
    } else if (unmatched.count(id) > 0) {
      out.push_back({id, "failed", "Task cannot be cancelled"});
    } else {
      out.push_back({id, "success", "-"});
    }
  }
  return out;
}

}  // namespace wdl
