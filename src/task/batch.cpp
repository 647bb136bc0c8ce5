/*
 * Runs one start, cancel or remove request over a comma-separated list of task ids and turns the
 * answer into user text. RunBatchAction normalises the ids, sends them to the action's path and
 * gives the raw body to ReadBatchAnswer; BatchMessage joins the resulting parts. The numeric check
 * is a separate step that RunBatchAction does not perform, so a caller wanting it must run it
 * first.
 */
#include "task/batch.h"

#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "task/text_list.h"
#include "text/text_util.h"

namespace task {


const char* BatchActionWord(BatchAction action) {
  switch (action) {
    case BatchAction::Start: return "start";
    case BatchAction::Cancel: return "cancel";
    case BatchAction::Remove: return "rm";
  }
  return "";
}

const char* BatchActionPath(BatchAction action) {
  switch (action) {
    case BatchAction::Start: return "/mirabook/api/vorn/offline/subTask/resume";
    case BatchAction::Cancel: return "/mirabook/api/vorn/task/batchCancel";
    case BatchAction::Remove: return "/mirabook/api/vorn/task/batchDelete";
  }
  return "";
}

// Empty parts are kept: "12, ,34" gives "12", "" and "34", and an empty argument gives one empty
// text.
std::vector<std::string> SplitTaskIDs(std::string_view argument) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t comma = argument.find(',', start);
    // Without a further comma the count is larger than what remains, and substr stops at the end
    // of the text.
    out.emplace_back(text::TrimSpace(argument.substr(start, comma - start)));
    if (comma == std::string_view::npos) return out;
    start = comma + 1;
  }
}

std::optional<std::string> FirstNonNumericTaskID(std::string_view argument) {
  for (const std::string& part : SplitTaskIDs(argument)) {
    // Blank parts are passed over, so "12,,x" reports "x".
    if (!part.empty() && !text::ParseWholeInt(part)) return part;
  }
  return std::nullopt;
}

std::string NonNumericTaskIDMessage(const std::string& part) { return "任务ID必须是数字: " + part; }

namespace {

// Cancel and remove: "successList" (texts) and "failList" (objects with a
// "taskId" text). Null items read as empty ones.
jsonv::MemberStatus ReadLists(const jsonv::Value& v, std::vector<std::string>& done, std::vector<std::string>& failed) {
  // A null answer counts as readable and leaves both lists empty.
  if (v.is_null()) return {};
  VORN_TRY_ASSIGN(auto o, jsonv::AsObject(v, "(answer)"));
  VORN_TRY_ASSIGN(auto successes, TextList(*o, "successList"));
  done = successes.value_or(std::vector<std::string>{});
  if (const jsonv::Value* f = o->find("failList")) {
    auto read = [](const jsonv::Object& item, std::string& id) { return jsonv::ReadText(item, "taskId", id); };
    VORN_TRY_ASSIGN(failed, jsonv::ReadList<std::string>(*f, "failList", "failList item", read));
  }
  return {};
}

std::string Joined(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : sep) + parts[i];
  return out;
}

}  // namespace

// An answer that cannot be read is not an error: the result then carries the task ids with empty
// texts.
BatchResult ReadBatchAnswer(BatchAction action, const std::string& argument, const std::string& body) {
  BatchResult r;
  r.task_ids = SplitTaskIDs(argument);
  auto parsed = jsonv::Parse(body);
  if (!parsed) return r;
  if (action == BatchAction::Start) {
    std::string msg;
    const jsonv::Value* m = parsed->get("msg");
    if (m != nullptr && m->is_string()) msg = m->as_string();
    // Start answers with one message for the whole request, so it is shown after the argument as
    // typed: "12,34" and "ok" give "12,34 ok".
    if (!msg.empty()) r.success = argument + " " + msg;
    return r;
  }
  std::vector<std::string> done, failed;
  // If either list is malformed, neither is reported, even when the success list was read.
  if (!ReadLists(*parsed, done, failed)) return r;
  if (!done.empty()) r.success = "成功操作" + std::to_string(done.size()) + "个任务 " + Joined(done, " ");
  if (!failed.empty()) r.failed = "失败操作" + std::to_string(failed.size()) + "个任务 " + Joined(failed, " ");
  return r;
}

tl::expected<BatchResult, codes::CliError> RunBatchAction(client::Client& http, BatchAction action,
                                                          const std::string& argument, const std::string& project) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectId", project);
  // Splitting and joining again strips the blanks around ids, so "12, 34" is sent as "12,34";
  // empty parts stay.
  body.set("taskIds", Joined(SplitTaskIDs(argument), ","));
  // A failed request returns its error here, before any answer is read.
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "POST", BatchActionPath(action),
                                      {client::WithBody(std::move(body)), client::WithDomain(),
                                       client::WithIdempotent(true)}));
  return ReadBatchAnswer(action, argument, resp.RawBody);
}

std::string BatchMessage(const BatchResult& r) { return r.failed.empty() ? r.success : r.success + "\n" + r.failed; }

}  // namespace task
