/*
 * Checks how raw platform answers become rows for display. DecodeOfflinePage takes the records and
 * total out of a reply, the two Build functions turn records into items, and CountText words the
 * status summary that lands in a parent item's task_num. The tests share one rule: an absent or
 * null value reads as empty, while a value of the wrong type drops its record or fails the whole
 * page. Nothing here touches the network or shared state, so the tests may run in any order.
 */
#include "task/offline_items.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "task/offline_page.h"

namespace task {
namespace {

jsonv::Array Records(const std::string& text) {
  auto v = jsonv::Parse(text);
  // A helper that returns a value can't use ASSERT, so bad text marks the test failed and an empty
  // array goes back to the caller.
  EXPECT_TRUE(v && v->is_array()) << text;
  return v && v->is_array() ? v->as_array() : jsonv::Array{};
}

// Spellings that differ in case are summed: Completed 1 and completed 2 give 3. A deleted count of
// 4 has no label but still enters the total of 7. Labels whose sum is zero are left out, as with
// waiting 3 and -3.
TEST(CountText, Table) {
  struct Case {
    std::vector<StatusCount> counts;
    std::string want;
  } cases[] = {
      {{}, "总任务: 0"},
      {{{"Completed", 1}, {"completed", 2}, {"deleted", 4}}, "总任务: 7; 完成: 3"},
      {{{"running", 2}, {"completed", 3}}, "总任务: 5; 完成: 3; 运行中: 2"},
      // Shared labels stay apart, in the list's order.
      {{{"failed", 2}, {"aborted", 1}, {"error", 1}, {"cancel", 5}}, "总任务: 9; 失败: 1; 取消: 5; 取消: 1; 失败: 2"},
      {{{"UPLOAD_FAILED", 1}, {"pause", 0}}, "总任务: 1; 上传失败: 1"},
      {{{"waiting", 3}, {"waiting", -3}, {"pending", 1}}, "总任务: 1; 待提交: 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(CountText(c.counts), c.want);
}

TEST(BuildParentItems, DecodableRecordsInOrder) {
  auto items = BuildParentItems(Records(R"([
    {"taskId":"p1","taskName":"one","tpuse":"amy","createTime":"t","subTasks":[{"status":"running","quantity":2}]},
    {"taskId":7},
    "text",
    {"taskId":"p2","subTasks":{"status":"running"}},
    {"taskId":"p3","subTasks":[{"status":"running","quantity":1.5}]},
    null,
    {"taskId":"p4","subTasks":[null,{"status":"error","quantity":1}],"extra":true}])"));
  // Seven elements give three items. The numeric taskId, the bare string, the object in place of
  // the subTasks array and the quantity 1.5 each drop their record.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].task_id, "p1");
  EXPECT_EQ(items[0].task_name, "one");
  EXPECT_EQ(items[0].create_user, "amy");
  EXPECT_EQ(items[0].create_time, "t");
  EXPECT_EQ(items[0].task_num, "总任务: 2; 运行中: 2");
  EXPECT_EQ(items[1].task_id, "");  // null reads as an empty record
  EXPECT_EQ(items[1].task_num, "总任务: 0");
  EXPECT_EQ(items[2].task_num, "总任务: 1; 失败: 1");
}

TEST(BuildSubTaskItems, CodeAndAmount) {
  auto items = BuildSubTaskItems(Records(R"([
    {"taskId":"s1","shells":["a","b"],"notebookName":"nb","amount":""},
    {"taskId":"s2","shells":[],"notebookName":"nb","amount":"1.5"},
    {"taskId":"s3","amount":12},
    {"taskId":"s4","shells":"a"},
    {"taskId":"s5","status_dictText":"完成","projectId":"P","tpuse":"u","createTime":"c","updateTime":"u2",
     "computingName":"cpu","imageName":"img","taskName":"n"}])"));
  // s3 goes because its amount is a number, s4 because its shells is a string; s5 therefore sits
  // at index 2.
  ASSERT_EQ(items.size(), 3u);
  // Shell lines win over the notebook name, which is used when the array is empty.
  EXPECT_EQ(items[0].code, "a\nb");
  EXPECT_EQ(items[0].amount, "-");
  EXPECT_EQ(items[1].code, "nb");
  EXPECT_EQ(items[1].amount, "1.5");
  // Comparing the whole text also pins the key order, and shows that a missing amount reads "-"
  // just as an empty one does.
  EXPECT_EQ(jsonv::Write(SubTaskItemRecord(items[2]), {.escape_html = false}),
            R"({"task_id":"s5","task_name":"n","status":"完成","project_id":"P","code":"","create_user":"u",)"
            R"("create_time":"c","update_time":"u2","computing_name":"cpu","amount":"-","image_name":"img"})");
}

TEST(DecodeOfflinePage, Table) {
  struct Case {
    const char* body;
    size_t records;
    int64_t total;
    const char* error;  // a part of the failure, or null
  } cases[] = {
      {"null", 0, 0, nullptr},
      {"{}", 0, 0, nullptr},
      {R"({"result":null})", 0, 0, nullptr},
      {R"({"result":{"records":null,"total":4}})", 0, 4, nullptr},
      {R"({"result":{"records":[1,{"a":1}],"total":2,"current":1,"pages":1}})", 2, 2, nullptr},
      {R"({"result":{"records":{}}})", 0, 0, "records"},
      {R"({"result":{"total":"3"}})", 0, 0, "cannot unmarshal string into field total"},
      {R"({"result":{"pages":1.5}})", 0, 0, "pages"},
      {R"({"result":{"current":2.0}})", 0, 0, "current"},
      {R"({"result":"x"})", 0, 0, "result"},
  };
  for (const auto& c : cases) {
    // The parse result is dereferenced unchecked, so each body in the table must be valid JSON.
    auto page = DecodeOfflinePage(*jsonv::Parse(c.body));
    if (c.error != nullptr) {
      ASSERT_FALSE(page) << c.body;
      EXPECT_NE(page.error().find(c.error), std::string::npos) << page.error();
      // A failed page holds no value, so the checks below must not run.
      continue;
    }
    ASSERT_TRUE(page) << c.body << ": " << page.error();
    EXPECT_EQ(page->records.size(), c.records) << c.body;
    EXPECT_EQ(page->total, c.total) << c.body;
  }
}

}  // namespace
}  // namespace task
