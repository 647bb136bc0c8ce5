/*
 * Covers batch actions on tasks from the argument to the message: checking a comma-separated list
 * of ids, splitting it, and reading the server's answer into success and failure texts. Start
 * answers with a code and msg, Cancel and Remove with two lists, so the action decides how a body
 * is read.
 */
#include "task/batch.h"

#include <gtest/gtest.h>

namespace task {
namespace {

// Each part is trimmed, and empty parts are passed over. The rest must be decimal with at most one
// sign and fit in 64 signed bits: 9223372036854775807 passes, one more fails. The first bad part
// comes back trimmed.
TEST(FirstNonNumericTaskID, Table) {
  struct Case {
    std::string argument;
    std::optional<std::string> bad;
  } cases[] = {
      {"2085665045460115458", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {" 1 , 2 ", std::nullopt},
      {"\t7\u3000", std::nullopt},  // Unicode blanks trimmed too
      {"1,,2", std::nullopt},
      {"", std::nullopt},
      {",", std::nullopt},
      {"9223372036854775807", std::nullopt},
      {"-9223372036854775808", std::nullopt},
      {"9223372036854775808", "9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775809"},
      {"12,abc", "abc"},
      {"x, abc ", "x"},
      {" a b ,1", "a b"},
      {"1 2", "1 2"},
      {"+", "+"},
      {"-", "-"},
      {"+-1", "+-1"},
      {"--1", "--1"},
      {"1a", "1a"},
      {"0x1F", "0x1F"},
      {"1_000", "1_000"},
      {"1.0", "1.0"},
      {"１２", "１２"},  // full-width digits
  };
  for (const auto& c : cases) EXPECT_EQ(FirstNonNumericTaskID(c.argument), c.bad) << c.argument;
  EXPECT_EQ(NonNumericTaskIDMessage("abc"), "任务ID必须是数字: abc");
}

TEST(SplitTaskIDs, TrimsAndKeepsEmptyParts) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitTaskIDs(" 12 , 34 "), (V{"12", "34"}));
  // Empty parts stay here, although the check above lets them through without complaint.
  EXPECT_EQ(SplitTaskIDs("12,,34"), (V{"12", "", "34"}));
  EXPECT_EQ(SplitTaskIDs(""), (V{""}));
  EXPECT_EQ(SplitTaskIDs(" , "), (V{"", ""}));
  EXPECT_EQ(SplitTaskIDs("12,abc"), (V{"12", "abc"}));
}

TEST(ReadBatchAnswer, Table) {
  struct Case {
    BatchAction action;
    std::string argument, body, success, failed, message;
  } cases[] = {
      {BatchAction::Start, " 7", R"({"code":0,"msg":"ok"})", " 7 ok", "", " 7 ok"},
      {BatchAction::Start, "7", R"({"code":0,"msg":""})", "", "", ""},
      {BatchAction::Start, "7", "", "", "", ""},
      {BatchAction::Cancel, "1,2,3", R"({"successList":["1","2"],"failList":[{"taskId":"3"}]})",
       "成功操作2个任务 1 2", "失败操作1个任务 3", "成功操作2个任务 1 2\n失败操作1个任务 3"},
      {BatchAction::Remove, "3,4", R"({"successList":[],"failList":[{"taskId":"3"},{"taskId":"4","why":"x"}]})", "",
       "失败操作2个任务 3 4", "\n失败操作2个任务 3 4"},
      {BatchAction::Cancel, "1", R"({"code":0})", "", "", ""},
      // An answer that does not decode leaves both texts empty.
      {BatchAction::Cancel, "1", R"({"successList":["1"],"failList":[{"taskId":3}]})", "", "", ""},
      {BatchAction::Remove, "1", R"({"successList":[1]})", "", "", ""},
      {BatchAction::Remove, "1", "[]", "", "", ""},
  };
  for (const auto& c : cases) {
    // For Start the argument goes into the text untrimmed, so " 7" gives " 7 ok"; an empty msg
    // leaves no text at all.
    BatchResult r = ReadBatchAnswer(c.action, c.argument, c.body);
    EXPECT_EQ(r.success, c.success) << c.body;
    EXPECT_EQ(r.failed, c.failed) << c.body;
    // The newline belongs to the failure text: with no success text the message starts with it.
    EXPECT_EQ(BatchMessage(r), c.message) << c.body;
    EXPECT_EQ(r.task_ids, SplitTaskIDs(c.argument));
  }
}

}  // namespace
}  // namespace task
