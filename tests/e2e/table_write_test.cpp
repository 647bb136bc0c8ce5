// Output that cannot be written (standard output on /dev/full): a table
// fails as the JSON forms do, with exit 1 and the failed write named on
// standard error, whether it is drawn whole or a row at a time after a walk
// over every page, and a JSON text however long as it goes; help and the
// version print stay as they are.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "data_session.h"
#include "e2e/project_fixture.h"
#include "e2e/workflow_detail_fixture.h"
#include "e2e/walk_pages.h"
#include "support/fake_platform.h"
#include "support/vorn_process.h"

namespace {

// Standard output on /dev/full is a POSIX test.
#ifndef _WIN32

using namespace walktest;

// Runs vorn in `env` with its standard output on /dev/full.
testsupport::RunResult RunToFull(const testsupport::VornEnv& env, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", R"(exec "$0" "$@" >/dev/full)", testsupport::VornBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testsupport::RunProgram(argv, env.Environment(), "", testsupport::kRunLimit, env.home());
}

class UnwritableOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    datatest::WriteSession(env, fp, "/Files", "history_enabled: false\n");
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

TEST_F(UnwritableOutput, TablesFailAsJSONDoes) {
  // Three pages of 1,000 workflows or images: the walk's table is drawn a
  // row at a time, far more than a stream's buffer.
  fp.On("GET", kWorkflows, fake::Answer::Json(WorkflowPage(3000, Repeat(R"({"name":"wf","user_name":"amy"})", 1000))));
  fp.On("GET", kImages, fake::Answer::Json(ImagePage(3000, Repeat(R"({"image_name":"img"})", 1000))));
  struct Case {
    std::vector<std::string> args;
    const char* want;
  } cases[] = {
      {{"workflow", "ls"}, "Error: write table: write failed\n"},
      {{"workflow", "ls", "-a"}, "Error: write table: write failed\n"},
      {{"image", "ls", "-a"}, "Error: write table: write failed\n"},
      {{"config", "language"}, "Error: write table: write failed\n"},
      {{"workflow", "ls", "--output", "json"}, "Error: write json: write failed\n"},
      {{"workflow", "ls", "-a", "--output", "ndjson"}, "Error: ndjson: write record line: write failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    auto r = RunToFull(env, c.args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

// A document or a line holding a text far longer than one write (a
// workflow's description of a megabyte of "<", 6 MB as JSON) fails with
// the text of its own part as it goes.
TEST_F(UnwritableOutput, LongTextsFailAsTheyGo) {
  wdltest::ServeDetail(fp, wdltest::DetailOf(R"("description":")" + std::string(size_t{1} << 20, '<') + "\""));
  struct Case {
    const char* form;
    const char* want;
  } cases[] = {
      {"json", "Error: write json: write failed\n"},
      {"ndjson", "Error: ndjson: write data line: write failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    auto r = RunToFull(env, {"workflow", "info", "-n", "wf", "--output", c.form});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, c.want);
  }
}

// project ls, and its walk over every page (both filters), alike.
TEST_F(UnwritableOutput, ProjectLists) {
  projecttest::Session s;
  s.Config();
  s.fp.On("GET", kProjects, fake::Answer::Json(projecttest::Ok(R"({"total":1,"records":[{"code":"P1","name":"gene"}]})")));
  s.fp.On("POST", "/api/task/vornTask/getProjectTaskStatistics", fake::Answer::Json(projecttest::Ok("{}")));
  s.fp.On("POST", "/api/billing/vornBillingProject/listRecord_body", fake::Answer::Json(projecttest::Ok("[]")));
  for (const auto& args : {std::vector<std::string>{"project", "ls"},
                           std::vector<std::string>{"project", "ls", "--id", "P", "--name", "gene"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = RunToFull(s.env, args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "Error: write table: write failed\n");
  }
}

// Help and the version print are no command output: they end as before.
TEST_F(UnwritableOutput, HelpAndVersionAsBefore) {
  for (const auto& args : {std::vector<std::string>{"--version"}, std::vector<std::string>{"workflow", "ls", "--help"},
                           std::vector<std::string>{"workflow"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    auto r = RunToFull(env, args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
  }
}

#endif

}  // namespace
