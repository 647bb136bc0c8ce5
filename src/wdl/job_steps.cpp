/*
 * Fetches the steps of a task with their log paths, and filters, sorts and renders them.
 * FetchJobStepData sends the request and DecodeStepMap checks the answer's types and builds the
 * StepMap, a sequence of step keys with their shards, on which the other functions work. Steps are
 * matched by the end of their key. Users count threads from 1 and shards are indexed from 0;
 * ParseNameFilter makes that shift, so the lookups expect an index already lowered by one.
 */
#include "wdl/job_steps.h"

#include <algorithm>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace wdl {
namespace {

// Times are compared as text, so this one puts a step without a submit time after those with an
// ordinary date.
constexpr const char* kNoSubmitTime = "9999-12-31 23:59:59";

bool EndsWith(std::string_view s, std::string_view tail) {
  // The length test must come first, or the subtraction would wrap around for a short text. An
  // empty tail matches every text.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string RangeError(const std::string& key, size_t shards) {
  return text::CapQuoted(key) + "的线程数取值范围为" + ShardRange(static_cast<int64_t>(shards));
}

tl::expected<std::string, std::string> ShardText(const jsonv::Object& o, const char* key) {
  const jsonv::Value* v = o.find(key);
  // Absent and null both read as an empty text; any other type that is not text is an error.
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) return tl::unexpected(std::string(key) + " is " + jsonv::KindName(*v) + ", not a string");
  return v->as_string();
}

}  // namespace

tl::expected<StepMap, std::string> DecodeStepMap(const jsonv::Value& data) {
  StepMap out;
  if (data.is_null()) return out;
  if (!data.is_object()) return tl::unexpected(std::string("cannot read ") + jsonv::KindName(data) + " as steps");
  // Keys count as well as shards: 2 steps of 3 shards make 8 rows. A count that CheckPageRecords
  // refuses ends the decoding before any shard is built.
  size_t rows = data.as_object().size();
  for (const auto& member : data.as_object().members()) {
    if (member.second.is_array()) rows += member.second.as_array().size();
  }
  VORN_TRY(jsonv::CheckPageRecords(rows));
  for (const auto& [key, list] : data.as_object().members()) {
    std::vector<JobStepShard> shards;
    // A null list passes and gives a step with no shards.
    if (!list.is_null() && !list.is_array()) {
      return tl::unexpected("step " + text::CapQuoted(key) + " is " + jsonv::KindName(list) + ", not a list");
    }
    if (list.is_array()) {
      for (const auto& item : list.as_array()) {
        JobStepShard s;
        if (item.is_object()) {
          const jsonv::Object& o = item.as_object();
          // The two arrays run in parallel: fields[i] receives the text under keys[i], so they
          // must keep the same order.
          std::string* fields[] = {&s.stdout_path, &s.stderr_path, &s.submittime, &s.execution_status};
          const char* keys[] = {"stdout", "stderr", "submittime", "executionStatus"};
          for (size_t i = 0; i < 4; ++i) {
            VORN_TRY_ASSIGN(*fields[i], ShardText(o, keys[i]));
          }
        } else if (!item.is_null()) {
          return tl::unexpected("a shard of " + text::CapQuoted(key) + " is " + jsonv::KindName(item));
        }
        // A null item still adds an empty shard, so the shards after it keep their positions and
        // thread numbers.
        shards.push_back(std::move(s));
      }
    }
    out.emplace_back(key, std::move(shards));
  }
  return out;
}

tl::expected<StepMap, codes::CliError> FetchJobStepData(client::Client& c, const std::string& task_id) {
  VORN_TRY_ASSIGN(auto resp, c.Do({}, "POST", "/api/task/bioc/getJobStepInfo",
                                  {client::WithQuery({{"taskId", {task_id}}}), client::WithDomain(),
                                   client::WithIdempotent(true)}));
  // An answer without data means no steps, not a failure.
  if (!resp.Data) return StepMap{};
  auto steps = DecodeStepMap(*resp.Data);
  if (!steps) {
    return tl::unexpected(codes::New(codes::kTaskLogFailed, codes::ErrorDetail("unmarshal job step: " + steps.error())));
  }
  return std::move(*steps);
}

jsonv::Value StepMapValue(const StepMap& steps) {
  jsonv::Object out = jsonv::Object::Map();
  for (const auto& [key, shards] : steps) {
    jsonv::Array list;
    for (const auto& s : shards) {
      jsonv::Object o = jsonv::Object::Record();
      o.set_omitempty("stdout", s.stdout_path);
      o.set_omitempty("stderr", s.stderr_path);
      o.set_omitempty("submittime", s.submittime);
      o.set_omitempty("executionStatus", s.execution_status);
      list.push_back(jsonv::Value(std::move(o)));
    }
    out.set(key, jsonv::Value(std::move(list)));
  }
  return jsonv::Value(std::move(out));
}

tl::expected<NameFilter, std::string> ParseNameFilter(std::string_view name) {
  // The last dash splits the name: "a-b-3" gives step "a-b" and index 2. Once there is a dash, a
  // positive number must follow it, so "bwa-mem" and "align-0" are refused, not taken as whole
  // names.
  const size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return NameFilter{std::string(name), std::nullopt};
  std::string_view digits = name.substr(dash + 1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::optional<long long> n;
  if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos) {
    n = text::ParseWholeInt(digits);  // none beyond 64 bits
  }
  if (!n || *n <= 0) return tl::unexpected(std::string("指定线程数有误"));
  return NameFilter{std::string(name.substr(0, dash)), *n - 1};
}

tl::expected<StepMap, std::string> FilterStepData(const StepMap& steps, const std::string& step,
                                                  std::optional<int64_t> shard_index) {
  StepMap out;
  for (const auto& [key, shards] : steps) {
    // Several steps may match: "align" picks both "wf.align" and "wf.realign".
    if (!EndsWith(key, step)) continue;
    if (!shard_index) {
      out.emplace_back(key, shards);
      continue;
    }
    // One matching step with too few shards fails the whole filter, even when other matches have
    // that shard.
    if (*shard_index < 0 || static_cast<size_t>(*shard_index) >= shards.size()) {
      return tl::unexpected(RangeError(key, shards.size()));
    }
    out.emplace_back(key, std::vector<JobStepShard>{shards[static_cast<size_t>(*shard_index)]});
  }
  if (out.empty()) return tl::unexpected("未找到步骤：" + step);
  return out;
}

tl::expected<std::string, std::string> GetKeyEndswithValue(const StepMap& steps, const std::string& step,
                                                           int64_t shard_index, std::string_view log_type) {
  for (const auto& [key, shards] : steps) {
    // The first matching key decides: its path is returned or its range error reported, and later
    // matches are not tried.
    if (!EndsWith(key, step)) continue;
    if (shard_index < 0 || static_cast<size_t>(shard_index) >= shards.size()) {
      return tl::unexpected(RangeError(key, shards.size()));
    }
    const JobStepShard& s = shards[static_cast<size_t>(shard_index)];
    // Any log type other than "stderr" gives the stdout path, which may be empty.
    return log_type == "stderr" ? s.stderr_path : s.stdout_path;
  }
  return tl::unexpected("未找到步骤：" + step);
}

std::string ShardRange(int64_t n) {
  std::string out;
  // For 3 this gives "1 2 3"; for zero or less, an empty text.
  for (int64_t i = 1; i <= n; ++i) out += (i > 1 ? " " : "") + std::to_string(i);
  return out;
}

std::string WorkflowStepLabel(const std::string& key) {
  const size_t first = key.find('.');
  if (first == std::string::npos) return key;
  // Keeps the first and last parts: "wf.sub.align" becomes "wf.align", and "wf.align" stays as it
  // is.
  return key.substr(0, first) + "." + key.substr(key.rfind('.') + 1);
}

std::vector<const StepMap::value_type*> StepsBySubmitTime(const StepMap& steps) {
  std::vector<const StepMap::value_type*> out;
  // The result points into `steps`, which must outlive it and stay unchanged.
  for (const auto& e : steps) out.push_back(&e);
  auto time = [](const StepMap::value_type* e) -> std::string_view {
    // The first shard's time stands for the whole step.
    if (e->second.empty() || e->second.front().submittime.empty()) return kNoSubmitTime;
    return e->second.front().submittime;
  };
  // A stable sort keeps steps with equal times, or with none, in the order they came.
  std::stable_sort(out.begin(), out.end(), [&](auto* a, auto* b) { return time(a) < time(b); });
  return out;
}

}  // namespace wdl
