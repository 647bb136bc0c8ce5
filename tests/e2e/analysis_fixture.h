/*
 * Gives a test a fake platform server and a vorn environment whose config points at it. SetUp
 * signs in before each test; the test then adds rules to fp, runs the command through env, and
 * takes the printed envelope apart with the JSON helpers. Calling Login again rewrites the config,
 * which is how a test changes or drops the project.
 */
#pragma once
// A signed-in session in project P1234 for the analysis command tests, with
// the fake platform's answers for the offline task endpoints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace analysistest {

inline constexpr const char* kPage = "/mirabook/api/vorn/offline/page";
inline constexpr const char* kLogs = "/mirabook/api/vorn/task/logs/";
inline constexpr const char* kDetail = "/mirabook/api/vorn/offline/subTask/get/";
inline constexpr const char* kNotebook = "/mirabook/api/ipynb/content";
inline constexpr const char* kSamples = "/mirabook/api/vorn/offline/subTask/";

// {"code":0,"result":{"records":[...],"total":n}}
inline std::string PageBody(const std::string& records, int total) {
  return R"({"code":0,"result":{"records":)" + records + R"(,"total":)" + std::to_string(total) + "}}";
}

class AnalysisE2E : public ::testing::Test {
 protected:
  void SetUp() override { Login("P1234"); }

  void Login(const std::string& project) {
    std::string extra = "history_enabled: false\nlang: en\n";
    // An empty project leaves the key out altogether, so commands meet a session with no project
    // selected.
    if (!project.empty()) extra += "current_project: " + project + "\n";
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = extra}));
  }

  // The offline page answers `body` to requests with subTask = sub_task.
  void OnPage(const std::string& sub_task, const std::string& body, std::map<std::string, std::string> query = {}) {
    // Set last, so sub_task wins over a subTask entry already in query.
    query["subTask"] = sub_task;
    fp.AddRule({.method = "GET", .path = kPage, .query = std::move(query), .answers = {fake::Answer::Json(body)}});
  }

  jsonv::Value Json(const std::string& out) {
    auto v = jsonv::Parse(out, {.objects_as_records = true});
    EXPECT_TRUE(v.has_value()) << out;
    // EXPECT does not stop the test, so unparsable text still has to yield some value.
    return v ? *v : jsonv::Value();
  }

  // The envelope's data written compactly.
  std::string DataText(const std::string& out) {
    jsonv::Value envelope = Json(out);
    const jsonv::Value* d = envelope.get("data");
    return d != nullptr ? jsonv::Write(*d, {.indent = false, .escape_html = false}) : "";
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

}  // namespace analysistest
