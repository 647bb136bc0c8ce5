/*
 * Turns the raw records of an offline task page into typed items and those items into output
 * records. BuildParentItems and BuildSubTaskItems share BuildItems, which runs the matching
 * decoder on each record and drops those that fail. A parent's sub-task counts are condensed into
 * one text by CountText while it is decoded. ParentItemRecord and SubTaskItemRecord do the reverse
 * step for the output, under the program's own key names.
 */
#include "task/offline_items.h"

#include <array>
#include <map>
#include <optional>

#include "codes/try.h"
#include "jsonv/members.h"
#include "task/text_list.h"
#include "text/text_util.h"

namespace task {


namespace {

// The statuses the count text names, in its order. Two pairs share a label
// and still count apart.
constexpr std::array<std::pair<const char*, const char*>, 13> kStatusLabels = {{
    {"completed", "完成"},
    {"running", "运行中"},
    {"waiting", "待分析"},
    {"error", "失败"},
    {"cancel", "取消"},
    {"pause", "暂停"},
    {"warning", "异常"},
    {"submitted", "已提交"},
    {"pending", "待提交"},
    {"invalid", "已失效"},
    {"upload_failed", "上传失败"},
    {"aborted", "取消"},
    {"failed", "失败"},
}};

using Status = jsonv::MemberStatus;

// A record of the page: null reads as an empty record, anything but an
// object does not decode.
std::optional<const jsonv::Object*> RecordObject(const jsonv::Value& v) {
  // Static because its address is returned and must outlive the call. For other records the
  // pointer leads into the given value, so it is good only as long as that value lives.
  static const jsonv::Object kEmpty;
  if (v.is_null()) return &kEmpty;
  if (!v.is_object()) return std::nullopt;
  return &v.as_object();
}

Status Counts(const jsonv::Object& o, std::vector<StatusCount>& out) {
  const jsonv::Value* v = o.find("subTasks");
  // Without counts the list stays empty and the parent is still listed, with "总任务: 0" as its text.
  if (v == nullptr || v->is_null()) return {};
  auto read = [](const jsonv::Object& c, StatusCount& s) -> Status {
    VORN_TRY(jsonv::ReadText(c, "status", s.status));
    return jsonv::ReadInt(c, "quantity", s.quantity);
  };
  VORN_TRY_ASSIGN(out, jsonv::ReadList<StatusCount>(*v, "sub-task counts", "subTasks", read));
  return {};
}

Status DecodeParent(const jsonv::Object& o, ParentItem& item) {
  VORN_TRY(jsonv::ReadText(o, "taskId", item.task_id));
  VORN_TRY(jsonv::ReadText(o, "taskName", item.task_name));
  VORN_TRY(jsonv::ReadText(o, "tpuse", item.create_user));
  VORN_TRY(jsonv::ReadText(o, "createTime", item.create_time));
  std::vector<StatusCount> counts;
  VORN_TRY(Counts(o, counts));
  // Set only after the counts decoded: a malformed "subTasks" fails the decoder, and BuildItems
  // then leaves out the whole parent.
  item.task_num = CountText(counts);
  return {};
}

Status DecodeSubTask(const jsonv::Object& o, SubTaskItem& item) {
  std::string notebook;
  VORN_TRY(jsonv::ReadText(o, "taskId", item.task_id));
  VORN_TRY(jsonv::ReadText(o, "taskName", item.task_name));
  // The status shown is the text in "status_dictText"; unlike the parent counts, it is neither
  // lower-cased nor mapped through kStatusLabels.
  VORN_TRY(jsonv::ReadText(o, "status_dictText", item.status));
  VORN_TRY(jsonv::ReadText(o, "projectId", item.project_id));
  VORN_TRY_ASSIGN(const auto& shells, TextList(o, "shells"));
  VORN_TRY(jsonv::ReadText(o, "notebookName", notebook));
  VORN_TRY(jsonv::ReadText(o, "tpuse", item.create_user));
  VORN_TRY(jsonv::ReadText(o, "createTime", item.create_time));
  VORN_TRY(jsonv::ReadText(o, "updateTime", item.update_time));
  VORN_TRY(jsonv::ReadText(o, "computingName", item.computing_name));
  VORN_TRY(jsonv::ReadText(o, "amount", item.amount));
  VORN_TRY(jsonv::ReadText(o, "imageName", item.image_name));
  const std::vector<std::string> lines = shells.value_or(std::vector<std::string>{});
  // A shell list that is none and one that is empty are treated alike: both fall back to the
  // notebook name.
  if (lines.empty()) {
    item.code = notebook;
  } else {
    // The line feed goes before every line but the first, so "a", "b" become two lines with no
    // line feed at the end.
    for (size_t i = 0; i < lines.size(); ++i) item.code += (i == 0 ? "" : "\n") + lines[i];
  }
  if (item.amount.empty()) item.amount = "-";
  return {};
}

template <class Item, class Fn>
std::vector<Item> BuildItems(const jsonv::Array& records, Fn decode_one) {
  std::vector<Item> out;
  for (const auto& r : records) {
    auto obj = RecordObject(r);
    // A fresh item for each record, so fields filled before a decoder failed are thrown away and
    // cannot leak into the next item.
    Item item;
    if (obj && decode_one(**obj, item)) out.push_back(std::move(item));
  }
  return out;
}

}  // namespace

std::string CountText(const std::vector<StatusCount>& counts) {
  // Unsigned sums wrap instead of overflowing.
  uint64_t total = 0;
  std::map<std::string, uint64_t> by_status;
  for (const auto& c : counts) {
    total += static_cast<uint64_t>(c.quantity);
    // Spellings that differ only in case add up: "Running" 2 and "running" 1 give 3 under
    // "running", the form kStatusLabels uses.
    by_status[text::LowerUnicode(c.status)] += static_cast<uint64_t>(c.quantity);
  }
  std::string out = "总任务: " + std::to_string(static_cast<int64_t>(total));
  // Going through the label list fixes the order and skips unknown statuses. With completed 3,
  // cancel 1, aborted 2 and queued 4 the text is "总任务: 10; 完成: 3; 取消: 1; 取消: 2", where queued
  // shows only in the total.
  for (const auto& [status, label] : kStatusLabels) {
    auto it = by_status.find(status);
    // The sum is judged as a signed number, so one that is negative or wrapped past the signed
    // range is left out like zero.
    if (it == by_status.end() || static_cast<int64_t>(it->second) <= 0) continue;
    out += "; ";
    out += label;
    out += ": " + std::to_string(static_cast<int64_t>(it->second));
  }
  return out;
}

std::vector<ParentItem> BuildParentItems(const jsonv::Array& records) {
  return BuildItems<ParentItem>(records, DecodeParent);
}

std::vector<SubTaskItem> BuildSubTaskItems(const jsonv::Array& records) {
  return BuildItems<SubTaskItem>(records, DecodeSubTask);
}

jsonv::Value ParentItemRecord(const ParentItem& item) {
  // Members are set in the order they should appear in the output, so a new field belongs at its
  // place in the struct.
  jsonv::Object o = jsonv::Object::Record();
  o.set("task_id", item.task_id);
  o.set("task_name", item.task_name);
  o.set("create_user", item.create_user);
  o.set("task_num", item.task_num);
  o.set("create_time", item.create_time);
  return o;
}

jsonv::Value SubTaskItemRecord(const SubTaskItem& item) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("task_id", item.task_id);
  o.set("task_name", item.task_name);
  o.set("status", item.status);
  o.set("project_id", item.project_id);
  // Holds either shell lines or a notebook name, and the record does not say which.
  o.set("code", item.code);
  o.set("create_user", item.create_user);
  o.set("create_time", item.create_time);
  o.set("update_time", item.update_time);
  o.set("computing_name", item.computing_name);
  o.set("amount", item.amount);
  o.set("image_name", item.image_name);
  return o;
}

}  // namespace task
