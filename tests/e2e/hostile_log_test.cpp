// Logs, notebooks and WDL sources that the server sends with escape
// sequences in them: shown harmless on a terminal, byte for byte when the
// output is piped and in JSON. The terminal cases need a pseudo-terminal on
// Linux (for the Windows build too: support/pty_run.h); the piped cases run
// on both systems.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#ifndef _WIN32
#include "support/pty_run.h"
#endif
#include "support/session_fixture.h"
#include "support/unsafe_text.h"
#include "support/visible_text.h"
#include "support/vorn_process.h"

namespace {

using fake::Answer;
using testing::HasSubstr;
using testsupport::SqueezeBlanks;
using testsupport::Unsafe;

// Writes to the clipboard, retitles the window, clears the screen, returns
// the cursor to forge the line's start and flips the reading direction;
// tabs and line feeds are layout.
const std::string kEvil =
    "\x1b]52;c;cHduZWQ=\x07\x1b]0;PWNED\x07\x1b[2J\rforged\xe2\x80\xaetxt.exe\tcol\nnext line";
// The same as the terminal shows it once cleaned.
const std::string kEvilShown =
    "\u241B]52;c;cHduZWQ=\u2407\u241B]0;PWNED\u2407\u241B[2J\u240Dforged\uFFFDtxt.exe\tcol\nnext line";

// kEvil as a JSON text.
std::string EvilJson() { return jsonv::Write(jsonv::Value(kEvil)); }

std::string Ok(const std::string& key, const std::string& data) {
  return R"({"code":0,")" + key + R"(":)" + data + "}";
}

struct Case {
  const char* name;
  std::function<void(fake::FakePlatform&)> platform;
  std::vector<std::string> args;
  std::string json_key;  // the field of the JSON data that holds kEvil whole
};

std::vector<Case> Cases() {
  const char* logs = "/mirabook/api/vorn/task/logs/";
  const char* page = "/mirabook/api/vorn/offline/page";
  const auto empty_page = Answer::Json(R"({"code":0,"result":{"records":[],"total":0}})");
  return {
      {"analysis log",
       [=](fake::FakePlatform& fp) { fp.On("POST", std::string(logs) + "42", Answer::Json(Ok("message", EvilJson()))); },
       {"analysis", "log", "42"},
       "log"},
      {"analysis info: a notebook and its log",
       [=](fake::FakePlatform& fp) {
         fp.On("POST", std::string(logs) + "n1", Answer::Json(Ok("message", EvilJson())));
         fp.On("GET", page, empty_page);
         fp.On("GET", "/mirabook/api/vorn/offline/subTask/get/n1",
               Answer::Json(R"({"code":0,"result":{"resultPath":"/r/x.ipynb"}})"));
         fp.On("GET", "/mirabook/api/ipynb/content",
               Answer::Json(Ok("data", R"({"cells":[{"cell_type":"code","source":[)" + EvilJson() +
                                           R"(],"outputs":[{"text":[)" + EvilJson() + "]}]}]}")));
       },
       {"analysis", "info", "n1"},
       "log"},
      {"analysis info: sub-tasks and their log",
       [=](fake::FakePlatform& fp) {
         fp.On("POST", std::string(logs) + "p1", Answer::Json(Ok("message", EvilJson())));
         fp.On("GET", page, empty_page);
         // The later rule wins: the parent query finds the task.
         fp.AddRule({.method = "GET", .path = page, .query = {{"subTask", "0"}},
                     .answers = {Answer::Json(R"({"code":0,"result":{"records":[{"taskId":"p1"}],"total":1}})")}});
       },
       {"analysis", "info", "p1"},
       "log"},
      {"workflow task_log --stdout",
       [](fake::FakePlatform& fp) {
         fp.On("POST", "/api/task/bioc/getJobStepInfo",
               Answer::Json(R"({"code":0,"data":{"wf.align":[{"stdout":"/w/a/stdout","stderr":"/w/a/stderr"}]}})"));
         fp.On("POST", "/api/task/bioc/queryJobStepOutput", Answer::Json(Ok("data", EvilJson())));
       },
       {"workflow", "task_log", "T1", "-n", "align-1", "--stdout"},
       "content"},
      {"workflow info: the WDL source",
       [](fake::FakePlatform& fp) {
         fp.On("GET", "/api/user/vornSubjectBizPerm/getUserPermTree",
               Answer::Json(R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":)"
                            R"({"workflow":{"detail":true}}}}}})"));
         fp.On("GET", "/workflow/api/v1/workflows/findWorkflowDetail/",
               Answer::Json(R"({"code":0,"data":{"name":"Hello","version":"1","user_name":"amy",)"
                            R"("source_content":)" + EvilJson() + "}}"));
       },
       {"workflow", "info", "-n", "Hello"},
       "source_content"},
  };
}

class HostileLog : public ::testing::Test {
 protected:
  void SetUp() override {
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(),
         .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_project: P1\ncurrent_user: amy\n"}));
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

TEST_F(HostileLog, PipedAndJsonOutputIsByteExact) {
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    fp.Reset();
    c.platform(fp);
    auto r = env.Run(c.args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr(kEvil + "\n"));
    EXPECT_EQ(r.err, "");

    std::vector<std::string> json_args = c.args;
    json_args.insert(json_args.end(), {"--output", "json"});
    r = env.Run(json_args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto v = jsonv::Parse(r.out);
    ASSERT_TRUE(v && v->get("data") && v->get("data")->get(c.json_key)) << r.out;
    EXPECT_EQ(v->get("data")->get(c.json_key)->as_string(), kEvil);
  }
}

#ifndef _WIN32
// Under Wine (support/pty_run.h) the console draws the text with sequences
// of its own: the cursor hidden and shown around each character, blanks as
// "erase to the line's end" and a move to the right, "\r\r\n" as line end.
std::string WithoutConsoleDrawing(const std::string& seen) {
  static const std::regex drawing("\x1b\\[(\\?25[hl]|[0-9]*[KCD])|\r\r(?=\n)");
  return std::regex_replace(seen, drawing, "");
}

TEST_F(HostileLog, ATerminalShowsTheTextHarmless) {
  const bool wine = testsupport::ConsoleUnderWine();
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    fp.Reset();
    c.platform(fp);
    testsupport::PtyRun run(env, c.args);
    ASSERT_TRUE(run.started());
    // Under Wine the wait has no end of its own, so that ctest's limit ends a
    // run that does not end: a timeout, which scripts/test-windows runs once
    // more.
    const auto deadline = wine ? testsupport::PtyRun::Clock::time_point::max()
                               : testsupport::PtyRun::Clock::now() + testsupport::kRunLimit;
    ASSERT_TRUE(run.WaitForEnd(deadline))
        << testing::PrintToString(run.seen());
    const int status = run.Reap();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << run.seen();
    if (wine) {
      EXPECT_EQ(Unsafe(WithoutConsoleDrawing(run.seen())), "");
      // Tabs become moves to the right, to a column of the console's own.
      EXPECT_THAT(SqueezeBlanks(run.visible()), HasSubstr(SqueezeBlanks(kEvilShown) + "\n"));
      continue;
    }
    // The terminal itself ends each line with "\r\n".
    std::string shown = run.seen();
    for (size_t at = 0; (at = shown.find("\r\n", at)) != std::string::npos;) shown.replace(at, 2, "\n");
    EXPECT_EQ(Unsafe(shown), "");
    EXPECT_THAT(shown, HasSubstr(kEvilShown + "\n"));
  }
}
#endif

}  // namespace
