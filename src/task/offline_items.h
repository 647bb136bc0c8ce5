#pragma once
// The items of the offline task list: parent tasks with their sub-task counts
// per status, and sub-tasks.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "jsonv/value.h"

namespace task {

// One sub-task count of a parent task as the server sends it.
struct StatusCount {
  std::string status;
  int64_t quantity = 0;
};

// A parent task, as listed.
struct ParentItem {
  std::string task_id;
  std::string task_name;
  std::string create_user;
  std::string task_num;  // CountText of its sub-task counts
  std::string create_time;
};

// A sub-task, as listed.
struct SubTaskItem {
  std::string task_id;
  std::string task_name;
  std::string status;
  std::string project_id;
  std::string code;  // the shell lines joined by line feeds, else the notebook name
  std::string create_user;
  std::string create_time;
  std::string update_time;
  std::string computing_name;
  std::string amount;  // "-" when the server's is empty
  std::string image_name;
};

// "总任务: 7; 完成: 3; ...": the sum of every quantity, then the sum of each
// status of the fixed label list (statuses compared lower-cased) that is
// above 0, in the list's order. Other statuses count only in the total.
std::string CountText(const std::vector<StatusCount>& counts);

// One item per record that decodes, in the server's order; the others are
// left out without a word.
std::vector<ParentItem> BuildParentItems(const jsonv::Array& records);
std::vector<SubTaskItem> BuildSubTaskItems(const jsonv::Array& records);

// The items as the program's JSON output writes them (fields in the order above).
jsonv::Value ParentItemRecord(const ParentItem& item);
jsonv::Value SubTaskItemRecord(const SubTaskItem& item);

}  // namespace task
