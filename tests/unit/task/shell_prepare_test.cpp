// A shell task prepared against the fake platform: what it will submit, the
// mounted files not found handed back for the question, and no submission.
#include "task/shell_prepare.h"

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/scoped_env.h"
#include "unit/data/data_rig.h"

namespace task {
namespace {

using fake::Answer;
using Strings = std::vector<std::string>;

constexpr const char* kProject = "/api/project/vornProject/getDetailByCode";
constexpr const char* kCatalogue = "/mirabook/api/workspace/get/resource/cfg";
constexpr const char* kWorkspace = "/mirabook/api/vorn_claw/get_workspace";
constexpr const char* kMeta = "/api/data/file/meta/query";

// The look-ups of project P1 ("Proj", workspace W1, machine 101 of "8c 32g").
void Lookups(fake::FakePlatform& fp) {
  fp.On("GET", kProject, Answer::Json(R"({"code":0,"data":{"name":"Proj","id":3}})"));
  fp.On("GET", kCatalogue, Answer::Json(R"({"code":0,"data":[{"id":101,"model_value":"8c 32g"}]})"));
  fp.On("POST", kWorkspace, Answer::Json(R"({"code":0,"data":{"workspace_id":"W1"}})"));
}

ShellRequest Request() {
  return {.project = "P1",
          .zone = "z1",
          .resource = "vf=32g,num_proc=8",
          .image = "img:1",
          .passphrase = "abcdefghij",
          .now = 1700000000};
}

Strings Paths(const fake::FakePlatform& fp) {
  Strings out;
  for (const auto& r : fp.Requests()) out.push_back(r.method + " " + r.path);
  return out;
}

// Every mounted path not found comes back, in the order given, for the user
// to decide on; the task keeps those found and nothing is submitted (the
// fake fails the test on the run request, for which it has no rule).
TEST(PrepareShellTask, HandsBackMissingMountsWithoutSubmitting) {
  testsupport::ScopedTimeZone tz;
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  Lookups(fp);
  fp.On("POST", kMeta,
        Answer::Json(R"({"code":0,"data":{"records":[{"menuPath":"/F/a","searchName":"x","id":"9","path":"p9"}]}})"));
  ShellRequest req = Request();
  req.lines = {"echo hi", ""};
  req.output_path = " /Files/out ";
  req.mount = "/F/b/y, /F/a/x,";
  auto got = PrepareShellTask(*rig.http, req);
  ASSERT_TRUE(got.has_value()) << got.error().Error();
  EXPECT_EQ(got->missing_mounts, (Strings{"/F/b/y", ""}));
  const ShellTask& t = got->task;
  ASSERT_EQ(t.mounts.size(), 1u);
  EXPECT_EQ(t.mounts[0].get("resultPath")->as_string(), "p9");
  EXPECT_EQ(t.task_name, "Proj-20231115061320");
  EXPECT_EQ(t.virtual_path, "/Files/out");
  EXPECT_EQ(t.shells.size(), 1u);
  EXPECT_EQ(t.workspace_id, "W1");
  EXPECT_EQ(t.resource_id, "101");
  EXPECT_EQ(t.project_name, "Proj");
  EXPECT_EQ(Paths(fp), (Strings{"GET " + std::string(kProject), "GET " + std::string(kCatalogue),
                                "POST " + std::string(kWorkspace), "POST " + std::string(kMeta)}));
  EXPECT_NE(fp.Requests().back().body.find(R"("zone":"z1")"), std::string::npos) << fp.Requests().back().body;

  // A given name and no output path; without -m no look-up of files.
  fp.Reset();
  Lookups(fp);
  req = Request();
  req.name = "mine";
  got = PrepareShellTask(*rig.http, req);
  ASSERT_TRUE(got.has_value()) << got.error().Error();
  EXPECT_EQ(got->task.task_name, "mine");
  EXPECT_EQ(got->task.virtual_path, kDefaultVirtualPath);
  EXPECT_TRUE(got->task.shells.empty());
  EXPECT_TRUE(got->missing_mounts.empty());
  EXPECT_EQ(fp.Count("POST", kMeta), 0u);
}

// The local checks fail before any request.
TEST(PrepareShellTask, LocalChecksBeforeAnyRequest) {
  struct Case {
    const char* name;
    void (*change)(ShellRequest&);
    std::string error;
  } cases[] = {
      {"bad output path", [](ShellRequest& r) { r.output_path = "a|b"; }, "路径无效，输出路径包含非法字符"},
      {"lines and a file", [](ShellRequest& r) { r.lines = {"x"}, r.path = "/nonexistent"; },
       "-i/--input 和 -p/--path 不能同时使用"},
      {"no resource", [](ShellRequest& r) { r.resource.clear(); }, "-l 必填"},
      {"no image", [](ShellRequest& r) { r.image.clear(); }, "--image 必填"},
      {"unreadable file", [](ShellRequest& r) { r.path = "/nonexistent"; }, "/nonexistent 文件不存在"},
      {"no passphrase", [](ShellRequest& r) { r.lines = {"x"}, r.passphrase.clear(); },
       "脚本加密失败: VORN_SHELL_PASSPHRASE is not set"},
  };
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  for (const auto& c : cases) {
    ShellRequest req = Request();
    c.change(req);
    auto got = PrepareShellTask(*rig.http, req);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(got.error().CliCode(), 81201) << c.name;
    const jsonv::Value* error = got.error().data.get("error");
    EXPECT_EQ(error != nullptr && error->is_string() ? error->as_string() : "", c.error) << c.name;
  }
  EXPECT_TRUE(fp.Requests().empty());
}

}  // namespace
}  // namespace task
