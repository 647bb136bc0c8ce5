#include "task/shell_run.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/scoped_env.h"

namespace task {
namespace {

using Strings = std::vector<std::string>;

TEST(CheckOutputPath, Table) {
  struct Case {
    std::string raw;
    std::string path;   // when accepted
    std::string error;  // when refused
  } cases[] = {
      {"", "", ""},
      {"  /Files/out \t", "/Files/out", ""},
      {"relative/dir", "relative/dir", ""},  // need not begin with /Files
      {"   ", "", "路径无效，输出路径不能为空"},
      {"/Files/a:b", "", "路径无效，输出路径包含非法字符"},
      {"/Files/a*", "", "路径无效，输出路径包含非法字符"},
      {"/Files/<a>", "", "路径无效，输出路径包含非法字符"},
      {"/Files/\"a\"", "", "路径无效，输出路径包含非法字符"},
      {"/Files/a|b?", "", "路径无效，输出路径包含非法字符"},
      {std::string("/Files/a\0b", 10), "", "路径无效，输出路径包含非法字符"},
  };
  for (const auto& c : cases) {
    auto got = CheckOutputPath(c.raw);
    if (c.error.empty()) {
      ASSERT_TRUE(got.has_value()) << c.raw;
      EXPECT_EQ(*got, c.path) << c.raw;
    } else {
      ASSERT_FALSE(got.has_value()) << c.raw;
      EXPECT_EQ(got.error(), c.error) << c.raw;
    }
  }
}

TEST(ShellFileLines, Table) {
  struct Case {
    std::string content;
    Strings lines;
  } cases[] = {
      {"", {}},
      {"echo a\r\necho b\r\n", {"echo a", "echo b"}},
      {"a\n\n\r\r\n\r\nb", {"a", "b"}},   // empty and carriage-return-only lines dropped
      {"  \n\tx \r\r\n", {"  ", "\tx "}},  // other blanks kept
      {"a\rb\n", {"a\rb"}},              // only trailing carriage returns go
  };
  for (const auto& c : cases) EXPECT_EQ(ShellFileLines(c.content), c.lines) << c.content;
}

TEST(FirstSubTaskID, Table) {
  struct Case {
    std::string data;
    std::string id;
    bool fails = false;
  } cases[] = {
      {"null", ""},
      {"{}", ""},
      {R"({"subTasks":[]})", ""},
      {R"({"subTasks":[{"taskId":""},{"taskId":"2"}]})", ""},
      {R"({"subTasks":[{"taskId":"1"},{"taskId":"2"}],"other":1})", "1"},
      {R"({"subTasks":[{"taskId":7}]})", "", true},
      {R"({"subTasks":{}})", "", true},
      {R"([1])", "", true},
  };
  for (const auto& c : cases) {
    auto data = jsonv::Parse(c.data);
    ASSERT_TRUE(data.has_value()) << c.data;
    auto got = FirstSubTaskID(*data);
    EXPECT_EQ(got.has_value(), !c.fails) << c.data;
    if (got) {
      EXPECT_EQ(*got, c.id) << c.data;
    }
  }
}

TEST(DefaultTaskName, ProjectNameDashAndLocalTime) {
  testsupport::ScopedTimeZone tz(testsupport::kTestTimeZone);
  EXPECT_EQ(DefaultTaskName("Proj", 1700000000), "Proj-20231115061320");  // 22:13:20 UTC
  EXPECT_EQ(DefaultTaskName("", 0), "-19700101080000");
}

}  // namespace
}  // namespace task
