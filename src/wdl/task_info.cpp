/*
 * Collects what is known of one workflow task into a single payload. BuildWdlTaskInfo drives the
 * rest: it fetches the record, checks the number of declared inputs, and only then copies fields
 * and extracts the inputs. Output files and job steps come from further requests, and the logs
 * need the step map that the steps request returns. A failure to get the record ends the whole
 * build, whereas a failure in a later request costs only the sections that depend on it.
 */
#include "wdl/task_info.h"

#include <algorithm>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "output/text_form.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "wdl/params.h"
#include "wdl/task_list.h"
#include "wdl/task_logs.h"

namespace wdl {
namespace {

// Null covers both an absent key and a value of another kind, which lets the callers step down
// nested data one level at a time. The result points into `o` and is valid only while that object
// lives unchanged.
const jsonv::Object* ObjectAt(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr && v->is_object() ? &v->as_object() : nullptr;
}

tl::expected<client::Response, codes::CliError> GetTask(client::Client& c, const char* path,
                                                        const std::string& task_id) {
  return c.Do({}, "GET", path,
              {client::WithQuery({{"taskId", {task_id}}}), client::WithDomain(), client::WithIdempotent(true)});
}

codes::CliError InfoFailed(const std::string& error) {
  return codes::New(codes::kTaskInfoFailed, codes::ErrorDetail(error));
}

}  // namespace

tl::expected<jsonv::Object, codes::Error> FetchWdlTaskRecord(client::Client& c, const std::string& task_id) {
  VORN_TRY_ASSIGN(auto resp, GetTask(c, "/api/task/vornTask/getUserTaskById", task_id));
  // An empty object is how "no such task" is passed on; BuildWdlTaskInfo tests for it with empty()
  // and makes the error there.
  if (!resp.Data || resp.Data->is_null()) return jsonv::Object::Map();
  if (!resp.Data->is_object()) {
    // A plain error, not a CliError, so that BuildWdlTaskInfo can tell unreadable data from a
    // failed request and add its own prefix.
    return tl::unexpected(
        codes::Error::Plain(std::string("cannot read ") + jsonv::KindName(*resp.Data) + " as an object"));
  }
  return std::move(resp.Data->as_object());  // the answer is let go here
}

namespace {

// taskDetail.req, when an object.
const jsonv::Object* TaskRequest(const jsonv::Object& record) {
  const jsonv::Object* detail = ObjectAt(record, "taskDetail");
  return detail ? ObjectAt(*detail, "req") : nullptr;
}

// taskDetail.req.wfWorkflow, when an object.
const jsonv::Object* TaskWorkflow(const jsonv::Object& record) {
  const jsonv::Object* req = TaskRequest(record);
  return req ? ObjectAt(*req, "wfWorkflow") : nullptr;
}

}  // namespace

// ExtractWdlTaskInputs does not check the number of declarations itself, so this has to run before
// it. A record without a workflow object passes, as there is nothing to extract.
tl::expected<void, std::string> CheckWdlTaskInputs(const jsonv::Object& record) {
  const jsonv::Object* workflow = TaskWorkflow(record);
  return workflow ? CheckWorkflowInputs(*workflow) : tl::expected<void, std::string>();
}

std::vector<TaskInput> ExtractWdlTaskInputs(const jsonv::Object& record) {
  std::vector<TaskInput> out;
  const jsonv::Object* req = TaskRequest(record);
  const jsonv::Object* workflow = req ? ObjectAt(*req, "wfWorkflow") : nullptr;
  const jsonv::Object* decls = workflow ? ObjectAt(*workflow, "inputs") : nullptr;
  if (decls == nullptr) return out;
  // `req` cannot be null here: `decls` was reached through it, and the return above covers every
  // case in which it was not found.
  const jsonv::Object* param = ObjectAt(*req, "analyseParam");
  // The given values found through the declarations, however many there are.
  const std::vector<const jsonv::Value*> given = ValuesByName(*decls, param ? ObjectAt(*param, "inputs") : nullptr);
  out.reserve(decls->size());
  // The loop runs by index because `given` is parallel to the declarations: entry i belongs to
  // member i, and null means no value was given. Sorting must therefore wait until the values have
  // been taken.
  for (size_t i = 0; i < decls->size(); ++i) {
    const auto& [name, rule] = decls->members()[i];
    TaskInput in;
    // Only the part before the first dot is dropped: "flow.align.ref" becomes "align.ref", and a
    // name without a dot stays whole.
    const size_t dot = name.find('.');
    in.variable = dot == std::string::npos ? name : name.substr(dot + 1);
    if (rule.is_string()) {
      std::string t = rule.as_string();
      // The rule "Int? (optional)" first loses its question mark and is then cut at the first
      // blank, leaving "Int". A rule that is not a string leaves the type empty.
      t.erase(std::remove(t.begin(), t.end(), '?'), t.end());
      in.type = std::string(text::TrimSpace(t.substr(0, t.find(' '))));
    }
    in.value = given[i] == nullptr ? "-" : output::DefaultText(*given[i]);
    out.push_back(std::move(in));
  }
  // Names from different prefixes can become equal, as "a.x" and "b.x" both become "x". The stable
  // sort keeps such entries in declaration order.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.variable < b.variable; });
  return out;
}

tl::expected<std::vector<TaskOutputFile>, codes::CliError> FetchWdlTaskOutputFiles(client::Client& c,
                                                                                   const std::string& task_id) {
  VORN_TRY_ASSIGN(auto resp, GetTask(c, "/api/task/vornTask/getOldTaskOutput", task_id));
  std::vector<TaskOutputFile> out;
  if (!resp.Data || resp.Data->is_null()) return out;
  const jsonv::Value& data = *resp.Data;
  if (!data.is_array()) {
    return tl::unexpected(InfoFailed(std::string("unmarshal task output: cannot read ") + jsonv::KindName(data) +
                                     " as a list"));
  }
  // A null entry is kept as a file with both fields empty. An entry of any other kind that is not
  // an object fails the whole list, so no partial result is returned.
  for (const auto& item : data.as_array()) {
    TaskOutputFile f;
    if (item.is_object()) {
      // An absent or null member leaves its field empty, while a member of another kind is an
      // error that names the key.
      for (auto [key, field] : {std::pair{"name", &f.name}, std::pair{"fileExtension", &f.file_extension}}) {
        const jsonv::Value* v = item.get(key);
        if (v == nullptr || v->is_null()) continue;
        if (!v->is_string()) return tl::unexpected(InfoFailed(std::string("unmarshal task output: ") + key + " is " + jsonv::KindName(*v)));
        *field = v->as_string();
      }
    } else if (!item.is_null()) {
      return tl::unexpected(InfoFailed(std::string("unmarshal task output: an entry is ") + jsonv::KindName(item)));
    }
    out.push_back(std::move(f));
  }
  return out;
}

// The category comes from the first rule that applies. With a slash it is the first folder up to
// its first underscore, so "bam_01/x/a.bam" gives "bam" and file name "a.bam". Without one it is
// the given extension, then the text after the last dot ("report.html" gives "html"), and at last
// the name itself, as for "README" or "notes.".
std::vector<TaskOutput> BuildWdlTaskOutputs(const std::vector<TaskOutputFile>& files) {
  std::vector<TaskOutput> out;
  for (const auto& f : files) {
    TaskOutput o;
    const size_t slash = f.name.find('/');
    if (slash != std::string::npos) {
      const std::string head = f.name.substr(0, slash);
      o.category = head.substr(0, head.find('_'));
    } else if (!f.file_extension.empty()) {
      o.category = f.file_extension;
    } else {
      const size_t dot = f.name.rfind('.');
      const std::string tail = dot == std::string::npos ? "" : f.name.substr(dot + 1);
      o.category = tail.empty() ? f.name : tail;
    }
    const size_t last = f.name.rfind('/');
    o.file_name = last == std::string::npos ? f.name : f.name.substr(last + 1);
    out.push_back(std::move(o));
  }
  return out;
}

std::vector<TaskLogEntry> FetchWdlTaskLogEntries(client::Client& c, const std::string& task_id,
                                                 const StepMap& steps) {
  std::vector<TaskLogEntry> out;
  for (const auto* step : StepsBySubmitTime(steps)) {
    const std::string label = WorkflowStepLabel(step->first);
    int64_t n = 0;
    for (const auto& shard : step->second) {
      // Counted before any path is looked at, so a shard whose logs are skipped still uses up its
      // number, and the numbers match the positions in the step's list.
      ++n;
      for (const auto& [type, path] : {std::pair<std::string, const std::string*>{"stdout", &shard.stdout_path},
                                       std::pair<std::string, const std::string*>{"stderr", &shard.stderr_path}}) {
        if (path->empty()) continue;
        // A failed fetch drops this one log and the loop goes on. The function therefore has no
        // error to return, and a short list does not show whether paths were empty or requests
        // failed.
        if (auto text = FetchJobStepLogContent(c, task_id, *path, type)) out.push_back({label, n, type, *text});
      }
    }
  }
  return out;
}

tl::expected<jsonv::Object, codes::CliError> BuildWdlTaskInfo(client::Client& c, const std::string& task_id) {
  auto record = FetchWdlTaskRecord(c, task_id);
  if (!record) {
    // An error from the request itself goes back unchanged with its own code; what remains is a
    // shape error, which is wrapped as a task info failure.
    if (const codes::CliError* e = record.error().cli()) return tl::unexpected(*e);
    return tl::unexpected(InfoFailed("unmarshal task detail: " + record.error().Text()));
  }
  if (record->empty()) return tl::unexpected(InfoFailed("任务不存在"));
  if (auto bounded = CheckWdlTaskInputs(*record); !bounded) {
    return tl::unexpected(InfoFailed("unmarshal task detail: " + bounded.error()));
  }
  auto text = [&](const char* key) { return params::StrFromMap(*record, key); };
  const std::string created = text("createTime");
  const std::string finished = text("taskFinishTime");
  std::string duration;
  // Duration stays empty when a stamp is absent or cannot be read, for instance while the task has
  // no finish time. It never fails the payload.
  if (!created.empty() && !finished.empty()) duration = TimeDifference(created, finished).value_or("");
  const std::string expense = text("expense");

  jsonv::Object p = jsonv::Object::Record();
  p.set("task_id", text("taskId"));
  p.set("status", TaskStatusName(text("status")));
  p.set("wf_name", text("wfName"));
  p.set("create_user", text("createUsername"));
  p.set("duration", duration);
  p.set("sample_id", text("sampleId"));
  p.set("create_time", created);
  p.set("finish_time", finished);
  p.set("expense", expense.empty() ? "" : "¥" + expense);
  p.set("memo", text("memo"));

  jsonv::Array inputs;
  for (const auto& in : ExtractWdlTaskInputs(*record)) {
    jsonv::Object o = jsonv::Object::Record();
    o.set("variable", in.variable);
    o.set("type", in.type);
    o.set("value", in.value);
    inputs.push_back(jsonv::Value(std::move(o)));
  }
  p.set_omitempty("inputs", jsonv::Value(std::move(inputs)));

  // The error is dropped on purpose of the contract in the header: without files the payload
  // simply has no "outputs".
  if (auto files = FetchWdlTaskOutputFiles(c, task_id)) {
    jsonv::Array outputs;
    for (const auto& o : BuildWdlTaskOutputs(*files)) {
      jsonv::Object r = jsonv::Object::Record();
      r.set("category", o.category);
      r.set("file_name", o.file_name);
      outputs.push_back(jsonv::Value(std::move(r)));
    }
    p.set_omitempty("outputs", jsonv::Value(std::move(outputs)));
  }

  // Steps and logs stand or fall together, since the log paths are read from the step map. An
  // empty map sets no "steps" member.
  if (auto steps = FetchJobStepData(c, task_id)) {
    if (!steps->empty()) p.set("steps", StepMapValue(*steps));
    jsonv::Array entries;
    for (const auto& e : FetchWdlTaskLogEntries(c, task_id, *steps)) {
      jsonv::Object r = jsonv::Object::Record();
      r.set("step_label", e.step_label);
      r.set("shard_no", static_cast<long long>(e.shard_no));
      r.set("log_type", e.log_type);
      r.set("content", e.content);
      entries.push_back(jsonv::Value(std::move(r)));
    }
    p.set_omitempty("log_entries", jsonv::Value(std::move(entries)));
  }
  return p;
}

}  // namespace wdl
