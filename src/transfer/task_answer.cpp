/*
 * Fills a TaskAnswer from an answer of uncertain shape, keeping a default wherever a member is
 * missing or of the wrong type, so reading never fails.
 */
#include "transfer/task_answer.h"

#include <cmath>

#include "data/helpers.h"
#include "jsonv/members.h"

namespace transfer {
TaskAnswer ReadTaskAnswer(const std::optional<jsonv::Value>& data, std::string_view prefix, int64_t precount) {
  return ReadTaskAnswer(data, prefix, precount, std::chrono::system_clock::now());
}

TaskAnswer ReadTaskAnswer(const std::optional<jsonv::Value>& data, std::string_view prefix, int64_t precount,
                          std::chrono::system_clock::time_point now) {
  const jsonv::Value* obj = data && data->is_object() ? &*data : nullptr;
  TaskAnswer out;
  out.task_id = data::EnsureTaskID(obj, prefix, now);
  out.total_count = precount;
  if (!obj) return out;
  for (const char* key : {"totalCount", "total_count"}) {
    const jsonv::Value* v = obj->get(key);
    if (!v) continue;
    // A member that holds no number lets the next spelling decide: {"totalCount": null,
    // "total_count": 7.9} gives 7.
    if (auto n = jsonv::WholeNumber(*v, jsonv::Fraction::Drop)) {  // the server may send a count with a fraction
      out.total_count = *n;
      break;
    }
  }
  for (const char* key : {"autoRenamed", "auto_renamed"}) {
    const jsonv::Value* v = obj->get(key);
    if (v && v->is_bool()) {
      out.auto_renamed = v->as_bool();
      break;
    }
    // Any text ends the search, even one that means false: {"autoRenamed": "no", "auto_renamed":
    // true} gives false.
    if (v && v->is_string()) {
      out.auto_renamed = v->as_string() == "true" || v->as_string() == "1";
      break;
    }
  }
  if (const jsonv::Value* v = obj->get("renamedItems"); v && v->is_array()) out.renamed_items = v->as_array();
  return out;
}

}  // namespace transfer
