// An error that quotes what a service or a file handed over quotes its
// start only: a value of many megabytes leaves the error line and the
// envelope's data.error a few kilobytes long, under the error's own exit
// code and business code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"
#include "container_fixture.h"
#include "workflow_run_rig.h"

namespace {

using fake::Answer;
using testing::HasSubstr;
using testing::StartsWith;

constexpr const char* kMetaQuery = "/api/data/file/meta/query";
constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";

// The length of the value each case plants: far past the quoting bound.
constexpr size_t kHuge = size_t{8} << 20;
// What an error line or data.error may grow to around its quoted pieces.
constexpr size_t kMostShown = size_t{16} << 10;

const std::string& HugeText() {
  static const std::string t(kHuge, 'x');
  return t;
}

// 0.5 and 1e300 written with kHuge digits: numbers that decode, into no
// field of a whole number.
std::string HugeFraction() { return "0.5" + std::string(kHuge, '0'); }
std::string HugeWhole() { return "1" + std::string(kHuge, '0') + "e-" + std::to_string(kHuge - 300); }

std::string Ok(const std::string& data) { return R"({"code":0,"msg":"ok","data":)" + data + "}"; }

// Signed in to project P1 in region QOZ-Center, in /Files.
void Session(const fake::FakePlatform& fp, const testsupport::VornEnv& env) {
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(),
       .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_region: QOZ-Center\n"
                "current_project: P1\navailable_regions:\n  - QOZ-Center\ndata_cwd: /Files\n"}));
}

// The workflow run rig's session and answers, the workflow's detail given.
void RunSession(fake::FakePlatform& fp, const testsupport::VornEnv& env, const std::string& detail) {
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(), .extra = "history_enabled: false\nlang: en\ncurrent_project: P1234\n"}));
  fp.On("GET", wfruntest::kBalance, Answer::Json(wfruntest::Balance("100")));
  fp.On("GET", wfruntest::kDetail, Answer::Json(detail));
}

// What the command printed when asked for JSON and for a table: the exit
// code and business code of its failure, data.error beginning with `error`,
// and no more than kMostShown bytes in all.
void ExpectQuotedByItsStart(const testsupport::RunResult& j, const testsupport::RunResult& t, int exit_code,
                            int business_code, const std::string& error) {
  EXPECT_EQ(j.exit_code, exit_code) << j.err.substr(0, 300);
  EXPECT_LT(j.out.size() + j.err.size(), kMostShown) << j.out.substr(0, 300);
  auto doc = jsonv::Parse(j.out);
  ASSERT_TRUE(doc && doc->is_object()) << j.out.substr(0, 300);
  const jsonv::Value* e = doc->get("error");
  ASSERT_TRUE(e != nullptr && e->is_object()) << j.out.substr(0, 300);
  EXPECT_EQ(e->get("detail")->get("business_code")->number(), business_code);
  const jsonv::Value* data_error = doc->get("data") ? doc->get("data")->get("error") : nullptr;
  ASSERT_TRUE(data_error != nullptr && data_error->is_string()) << j.out.substr(0, 300);
  EXPECT_THAT(data_error->as_string(), StartsWith(error));
  EXPECT_THAT(data_error->as_string(), HasSubstr("…"));

  EXPECT_EQ(t.exit_code, exit_code);
  EXPECT_LT(t.out.size() + t.err.size(), kMostShown) << t.err.substr(0, 300);
  EXPECT_THAT(t.err, HasSubstr(error));
  EXPECT_THAT(t.err, HasSubstr("…"));
}

TEST(QuotedError, AHugeValueIsQuotedByItsStart) {
  struct Case {
    const char* name;
    std::function<void(fake::FakePlatform&, const testsupport::VornEnv&)> setup;
    std::vector<std::string> args;
    int exit_code;
    int business_code;
    std::string error;  // the start of data.error, up to the quoted value
  } cases[] = {
      {"data ls: a file size with megabytes of digits",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         Session(fp, env);
         fp.On("POST", kMetaQuery,
               Answer::Json(Ok(R"({"total":1,"records":[{"fileName":"a","fileSize":)" + HugeWhole() + "}]}")));
       },
       {"data", "ls"}, 7, 10305,
       "Internal system error: unmarshal meta/query: field fileSize: integer \"1000"},
      {"data ls: a total with megabytes of digits",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         Session(fp, env);
         fp.On("POST", kMetaQuery, Answer::Json(Ok(R"({"records":[],"total":)" + HugeFraction() + "}")));
       },
       {"data", "ls"}, 7, 10305, "Internal system error: unmarshal meta/query: cannot unmarshal number 0.5000"},
      {"data ls: a message of megabytes",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         Session(fp, env);
         fp.On("POST", kMetaQuery, Answer::Json(R"({"code":10301,"msg":")" + HugeText() + R"("})"));
       },
       {"data", "ls"}, 7, 10305, "Query path not found: xxx"},
      {"project switch: a project code of megabytes",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         Session(fp, env);
         fp.On("GET", kDetail, Answer::Json(Ok(R"({"code":"p1\n)" + HugeText() + R"(","zone":"yq"})")));
       },
       {"project", "switch", "--id", "p1"}, 7, 99999, "project code \"p1\\nxxx"},
      {"workflow run: an input name of megabytes in the workflow",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         RunSession(fp, env, wfruntest::Detail(0, R"({"call.)" + HugeText() + R"(":"String"})"));
       },
       {"workflow", "run", "-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1, 81201, "必填参数 xxx"},
      {"workflow run: a table column of megabytes",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         RunSession(fp, env, wfruntest::Detail());
         testsupport::WriteBytes(env.home() / "in.csv", "id,name," + HugeText() + "\nS1,v,1\n");
       },
       {"workflow", "run", "-n", "echo_hello", "--table", "in.csv"}, 1, 81201, "参数非法 xxx"},
      {"--json @file: a string of megabytes cut by a control character",
       [](fake::FakePlatform& fp, const testsupport::VornEnv& env) {
         Session(fp, env);
         testsupport::WriteBytes(env.home() / "params.json", R"({"path":")" + HugeText() + "\x01\"}");
       },
       {"data", "ls", "--json", "@params.json"}, 7, 2,
       "JSON 入参解析失败: invalid JSON input: [json.exception.parse_error.101]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakePlatform fp;
    testsupport::VornEnv env;
    c.setup(fp, env);
    std::vector<std::string> json_args = c.args;
    json_args.insert(json_args.end(), {"--output", "json"});
    auto j = env.Run(json_args, "", testsupport::kRunLimit, env.home());
    auto t = env.Run(c.args, "", testsupport::kRunLimit, env.home());
    ExpectQuotedByItsStart(j, t, c.exit_code, c.business_code, c.error);
  }
}

// The same for what the assistant service answers a container command; its
// answers are read up to 4 MiB.
TEST(QuotedError, TheAssistantsValuesAreQuotedByTheirStart) {
  const std::string long_text(size_t{1} << 20, 'x');
  struct Case {
    const char* name;
    fake::Answer status;  // the answer to the workspace status call
    int business_code;
    std::string error;
  } cases[] = {
      {"a workspace status of a megabyte", fake::AssistantOk(R"({"status":")" + long_text + R"("})"), 83013,
       "container not ready (status=xxx"},
      {"an answer code of a megabyte", fake::AssistantRejected("\"" + long_text + "\"", "no"), 83014,
       "ruzivar POST /chat_svr/intelligent_analysis_get_workspace_status failed (ret=xxx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    terminaltest::Container k;
    k.Config("terminal_task_id: t1\n");
    k.s.fa.On(fake::AssistantCall::Status, c.status);
    auto j = k.Run({"terminal", "exec", "true", "--output", "json"});
    auto t = k.Run({"terminal", "exec", "true"});
    ExpectQuotedByItsStart(j, t, 1, c.business_code, c.error);
  }
}

}  // namespace
