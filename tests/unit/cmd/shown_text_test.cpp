// Server text that a command shows as it is (here a task's run log): cleaned
// when the output is a terminal, byte for byte otherwise and in JSON.
#include <gtest/gtest.h>

#include <sstream>

#include "cmd/root.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/home_fixture.h"

namespace {

class ShownText : public testsupport::TempHome {
 protected:
  void SetUp() override {
    WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(), .extra = "lang: en\nhistory_enabled: false\ncurrent_project: P1\n"}));
    fp.On("POST", "/mirabook/api/vorn/task/logs/42",
          fake::Answer::Json(R"({"code":0,"message":"\u001b]0;T\u0007a\tb\r\nc\u202Ed"})"));
  }
  // The output of vorn analysis log 42 on a stream that is (or is not) a terminal.
  std::string Out(bool terminal, const std::string& format = "table") {
    std::istringstream in;
    std::ostringstream out, err;
    EXPECT_EQ(cmd::Main({"analysis", "log", "42", "--output", format}, cmd::Streams(in, out, err, terminal)), 0)
        << err.str();
    return out.str();
  }
  fake::FakePlatform fp;
};

TEST_F(ShownText, CleanedOnATerminalOnly) {
  EXPECT_EQ(Out(true), "运行日志：\n\u241B]0;T\u2407a\tb\u240D\nc\uFFFDd\n");
  EXPECT_EQ(Out(false), "运行日志：\n\x1b]0;T\aa\tb\r\nc\u202Ed\n");
  auto json = jsonv::Parse(Out(true, "json"));
  ASSERT_TRUE(json && json->get("data"));
  EXPECT_EQ(json->get("data")->get("log")->as_string(), "\x1b]0;T\aa\tb\r\nc\u202Ed");
}

}  // namespace
