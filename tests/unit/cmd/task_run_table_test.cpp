/*
 * Checks the text printed for a started task: a bordered table for an object with task ids, a
 * sentence for one that has just a batch code, and a plain rendering for a payload that is no
 * object.
 */
#include "cmd/task_run_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "jsonv/json.h"

namespace cmd {
namespace {

// An empty batch_code adds no row, while a null task_ids still gets one, shown as <nil>. Values
// are set to the right: next to "[T1 T2]" (7 cells), "T1" gets five blanks before it.
TEST(RenderTaskRunTable, Table) {
  struct Case {
    std::string payload;
    std::string text;
  } cases[] = {
      {R"({"task_id":"T1","batch_code":""})",
       "+--------+---+\n"
       "|TASK_ID |T1 |\n"
       "+--------+---+\n"},
      {R"({"task_id":"T1","task_ids":["T1","T2"]})",
       "+---------+--------+\n"
       "|TASK_ID  |     T1 |\n"
       "|TASK_IDS |[T1 T2] |\n"
       "+---------+--------+\n"},
      {R"({"task_id":"","task_ids":null})",
       "+---------+------+\n"
       "|TASK_ID  |      |\n"
       "|TASK_IDS |<nil> |\n"
       "+---------+------+\n"},
      {R"({"task_id":"","task_ids":[],"batch_code":"B9"})", "异步任务正在运行中，请使用批次号 B9 查询对应的任务\n"},
      {R"(["x"])", "[x]\n"},
  };
  for (const auto& c : cases) {
    auto payload = jsonv::Parse(c.payload);
    ASSERT_TRUE(payload.has_value()) << c.payload;
    std::ostringstream out;
    EXPECT_TRUE(RenderTaskRunTable(out, *payload).has_value());
    EXPECT_EQ(out.str(), c.text) << c.payload;
  }
}

TEST(RenderTaskRunTable, LongValueCutAtEightyCells) {
  std::ostringstream out;
  RenderTaskRunTable(out, jsonv::Object::Map().set("task_id", std::string(100, '7')));
  // The first check finds exactly 80 digits between the border and the closing blank; the second
  // shows that no longer run is printed anywhere.
  EXPECT_NE(out.str().find("|" + std::string(80, '7') + " |"), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find(std::string(81, '7')), std::string::npos);
}

}  // namespace
}  // namespace cmd
