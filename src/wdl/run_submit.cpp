/*
 * Builds the request for a batch of runs, posts it and finds the tasks it led to.
 * RunSubmissionBody writes the body as text, and SubmitBatch sends it and returns the batch code.
 * WaitForBatchTasks then repeats GetTaskIDsByBatchCode with that code until ids appear or the
 * waits run out. BatchResult forms the output from the ids, or from the code when there are none.
 * The functions share no state: the body and the code are handed on by the caller.
 */
#include "wdl/run_submit.h"

#include "client/client.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "task/list_body.h"
#include "task/run_failed.h"

namespace wdl {


namespace {

client::Context TaskModule() { return client::WithModule({}, "task"); }

// The most the request of a batch may take. Its runs' inputs go out as
// JSON text, in which a table's cells can grow six-fold ("<" and control
// characters are written as \u escapes): a table within its own bounds
// could make a request of hundreds of megabytes.
constexpr size_t kMaxBatchBytes = size_t{128} << 20;

}  // namespace

// The body is written front to back: `head`, the parameters entity by entity, then `tail`. The
// parameters thus never stand in memory as one value tree.
tl::expected<std::string, codes::CliError> RunSubmissionBody(const std::string& project, const WorkflowDetail& detail,
                                                             const EntityInputs& entities,
                                                             const std::string& output_dir) {
  // A record: its members in this order, the parameters in the middle.
  jsonv::Object head = jsonv::Object::Record();
  head.set("projectId", project);
  head.set("wfId", detail.workflow_id);
  head.set("workflowTaskType", "workflow");
  head.set("batchType", 1);
  task::ListBody body(head, "analyseParams");
  // The limit is 134217728 bytes. A failure returns before Finish, so a half-written body never
  // leaves this function.
  VORN_TRY(WriteAnalyseParams(entities, detail, output_dir, body, kMaxBatchBytes));
  jsonv::Object tail = jsonv::Object::Record();
  tail.set("wfName", detail.workflow_name);
  tail.set("wfVersion", detail.version);
  tail.set("wfTag", detail.official_tag);
  tail.set("wfType", "2");
  tail.set("originType", 9);
  // Finish takes the body as an rvalue and uses it up, so it has to be the last step.
  return std::move(body).Finish(tail);
}

// Accepts a code of whatever JSON type; absent or null data gives an empty code.
std::string BatchCode(const client::Response& resp) {
  if (!resp.Data || resp.Data->is_null()) return "";
  const jsonv::Value& d = *resp.Data;
  // A string is returned as it stands; the quote trimming below is for the other types.
  if (d.is_string()) return d.as_string();
  // A double that carries its literal is taken by that text, since writing the number anew could
  // change its digits.
  std::string raw = d.is_double() && !d.literal().empty() ? d.literal()
                                                           : jsonv::Write(d, {.indent = false, .escape_html = false});
  // Text made of quotes alone gives an empty code. Past that check the second search must find
  // something, so the length is at least 1.
  size_t begin = raw.find_first_not_of('"');
  if (begin == std::string::npos) return "";
  return raw.substr(begin, raw.find_last_not_of('"') + 1 - begin);
}

// Unlike the task query, this post is not marked idempotent: sent twice, it could start the runs
// twice.
tl::expected<std::string, codes::CliError> SubmitBatch(client::Client& http, std::string body) {
  VORN_TRY_ASSIGN(const auto& resp,
                  http.Do(TaskModule(), "POST", kSubmitBatchPath,
                          {client::WithRawBody("application/json", std::move(body)), client::WithDomain()}));
  return BatchCode(resp);
}

tl::expected<std::vector<std::string>, codes::CliError> GetTaskIDsByBatchCode(client::Client& http,
                                                                            const std::string& project,
                                                                            const std::string& batch_code) {
  jsonv::Object body = jsonv::Object::Map();
  body.set("projectId", project);
  // The batch code goes in as the search keyword, and the other filters are left empty.
  body.set("keyword", batch_code);
  body.set("startTime", "");
  body.set("endTime", "");
  body.set("wfName", "");
  body.set("unTaskIds", jsonv::Array{});
  VORN_TRY_ASSIGN(auto resp, http.Do(TaskModule(), "POST", kBatchTasksPath,
                                      {client::WithBody(std::move(body)),
                                       client::WithQuery({{"page", {"1"}}, {"limit", {"2000"}}}), client::WithDomain(),
                                       client::WithIdempotent(true)}));
  std::vector<std::string> ids;
  // No data, like no `records` below, is an empty result and not an error, so a waiting caller
  // simply asks again.
  if (!resp.Data || resp.Data->is_null()) return ids;
  auto fail = [](const std::string& why) {
    return tl::unexpected(task::RunFailed("unmarshal batch tasks: " + why));
  };
  auto page = jsonv::AsObject(*resp.Data, "(batch tasks)");
  if (!page) return fail(page.error());
  const jsonv::Value* records = (*page)->find("records");
  if (records == nullptr) return ids;
  auto list = jsonv::ReadList<std::string>(*records, "task records", "task record",
                                        [](const jsonv::Object& o, std::string& id) {
                                          return jsonv::ReadText(o, "taskId", id);
                                        });
  if (!list) return fail(list.error());
  for (std::string& id : *list) {
    // Empty ids are dropped, so a non-empty result holds usable ids only.
    if (!id.empty()) ids.push_back(std::move(id));
  }
  return ids;
}

// Asks once at the start and once after each wait, so n waits make n + 1 queries. A failed query
// counts as one without ids: its error is dropped and the next attempt follows.
std::vector<std::string> WaitForBatchTasks(client::Client& http, const std::string& project,
                                           const std::string& batch_code, const BatchWait& wait) {
  for (size_t attempt = 0;; ++attempt) {
    auto ids = GetTaskIDsByBatchCode(http, project, batch_code);
    if (ids && !ids->empty()) return std::move(*ids);
    // Tested before the index is used, which keeps `attempt` in range and avoids a wait after the
    // last query.
    if (attempt == std::size(kBatchWaits)) return {};
    wait(kBatchWaits[attempt]);
  }
}

jsonv::Value BatchResult(const std::vector<std::string>& ids, const std::string& batch_code) {
  jsonv::Object out = jsonv::Object::Map();
  std::string joined;
  jsonv::Array list;
  for (const std::string& id : ids) {
    // The separator depends on `joined` being empty, so "a" and "b" give "a, b".
    joined += (joined.empty() ? "" : ", ") + id;
    list.emplace_back(id);
  }
  out.set("task_id", joined);
  // Without ids this is null, not an empty list.
  out.set("task_ids", ids.empty() ? jsonv::Value() : jsonv::Value(std::move(list)));
  // With no ids the code is the one handle left for finding the tasks later, so it is added in
  // that case only.
  if (ids.empty()) out.set("batch_code", batch_code);
  return out;
}

std::string BatchPendingMessage(const std::string& batch_code) {
  return "异步任务正在运行中，请使用批次号 " + batch_code + " 查询对应的任务";
}

}  // namespace wdl
