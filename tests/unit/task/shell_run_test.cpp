/*
 * Checks the local steps that lead to a shell task submission and the reading of its answer. An
 * output path is vetted, a command file is split into one task per line, a default name is built
 * from project and time, and ShellTask::Body writes the request; FirstSubTaskID then picks the id
 * out of the reply. Each step is a plain function tested by itself, and only the file test touches
 * the disk, in a temporary directory.
 */
#include "task/shell_run.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/xlsx_builder.h"

namespace task {
namespace {

using Strings = std::vector<std::string>;

// An empty path means none was given and is accepted, but one made of blanks alone is refused. The
// case with a NUL byte passes its length of 10, since a plain literal would end at "/Files/a" and
// look valid.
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

// Text is cut at line feeds first, then trailing carriage returns go, then empty lines.
// "a\n\n\r\r\n\r\nb" gives "a", "", "\r\r", "\r", "b", of which "a" and "b" remain.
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
  // Dropped lines don't count towards the limit: with 2 allowed, the empty line is skipped and "b"
  // still fits.
  EXPECT_EQ(ShellFileLines("a\n\nb\nc\n", 2), (Strings{"a", "b"}));
}

// Each line is a task: a file of more lines than a submission takes is
// refused before anything is enciphered; exactly that many are read.
TEST(ReadShellFile, LineLimit) {
  testsupport::TempDir dir;
  std::string lines;
  // Each round adds one command and one empty line, so the file has twice as many line feeds as
  // tasks and passes only if kept lines are counted.
  for (size_t i = 0; i < kMaxShellLines; ++i) lines += "x\r\n\n";
  const auto path = (dir.path() / "cmds.sh").string();
  testsupport::WriteBytes(path, lines);
  auto read = ReadShellFile(path);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->size(), kMaxShellLines);
  // The last line has no line feed but still counts, which brings the file to one over the limit.
  testsupport::WriteBytes(path, lines + "y");
  read = ReadShellFile(path);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), path + " 行数超过上限 100000");
}

// The body is one map with its keys sorted, as the JSON writer gives it,
// with and without mounts.
TEST(ShellTaskBody, IsTheWritersTextOfTheWholeMap) {
  // Quotes, angle brackets and ampersands are placed in several fields so that a body escaped
  // differently from the writer's text would show.
  ShellTask t{.task_name = "P-20260101000000",
              .shells = {"U2FsdGVkX1+a/b==", "<&>"},
              .workspace_id = "W1",
              .resource_type = "6",
              .resource_id = "100",
              .project_id = "P1",
              .project_name = "Proj \"q\"",
              .image = "img:<1>",
              .model = "8C 32G",
              .virtual_path = "/Files/out",
              .mounts = {}};
  for (bool with_mounts : {false, true}) {
    if (with_mounts) t.mounts = jsonv::Parse(R"([{"path":"/Files/a.gef","id":"f1"}])")->as_array();
    // The keys are set in reverse order on purpose, so the match depends on the map sorting them.
    jsonv::Object whole = jsonv::Object::Map();
    whole.set("workspaceId", t.workspace_id);
    whole.set("virtualPath", t.virtual_path);
    whole.set("taskType", "2");
    whole.set("taskName", t.task_name);
    jsonv::Array shells;
    for (const auto& line : t.shells) shells.emplace_back(line);
    whole.set("shells", std::move(shells));
    whole.set("seting", "0");
    whole.set("resource_type", t.resource_type);
    whole.set("resource_id", t.resource_id);
    whole.set("projectName", t.project_name);
    whole.set("projectId", t.project_id);
    // Without mounts the key is absent, unlike fileParams, which is sent as an empty array.
    if (with_mounts) whole.set("mountList", t.mounts);
    whole.set("imageId", t.image);
    whole.set("fileParams", jsonv::Array{});
    whole.set("csFileNmme", "");
    whole.set("computingNameTemp", t.model);
    EXPECT_EQ(t.Body(), jsonv::Write(whole)) << with_mounts;
  }
  // A task without commands still sends the key with an empty array.
  t.shells.clear();
  EXPECT_NE(t.Body().find(R"("shells":[],)"), std::string::npos) << t.Body();
}

// Only the first sub-task counts: when its id is empty the result is empty, even if the second has
// "2". No id is a success with an empty string, while a numeric id or a wrong container is a
// failure.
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
  // The name holds local time, so the zone is fixed to keep the result the same on every machine.
  testsupport::ScopedTimeZone tz(testsupport::kTestTimeZone);
  EXPECT_EQ(DefaultTaskName("Proj", 1700000000), "Proj-20231115061320");  // 22:13:20 UTC
  // Time 0 is 08:00 in the test zone, and an empty project name leaves the dash in front.
  EXPECT_EQ(DefaultTaskName("", 0), "-19700101080000");
}

}  // namespace
}  // namespace task
