#pragma once
// What the platform answers when it accepts a copy or move task.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jsonv/value.h"

namespace transfer {

struct TaskAnswer {
  std::string task_id;
  int64_t total_count = 0;
  bool auto_renamed = false;               // the platform's own flag
  std::optional<jsonv::Array> renamed_items;  // renamedItems when it is a list
};

// Reads the answer's `data` (anything but an object counts as empty): the
// task id (data::EnsureTaskID with `prefix`), the first of totalCount and
// total_count that holds a number (fraction dropped), else `precount`; the
// first of autoRenamed and auto_renamed that holds a boolean, or a text
// (true only for "true" and "1"); renamedItems.
TaskAnswer ReadTaskAnswer(const std::optional<jsonv::Value>& data, std::string_view prefix, int64_t precount);
TaskAnswer ReadTaskAnswer(const std::optional<jsonv::Value>& data, std::string_view prefix, int64_t precount,
                          std::chrono::system_clock::time_point now);

}  // namespace transfer
