#pragma once
// A signed-in user of the workflow commands against the fake platform:
// language en, region yq (zone yq), current project P1, current user alice.
#include <gtest/gtest.h>

#include <string>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace testsupport {

class WorkflowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    env.WriteConfig(SessionConfig(
        {.base_url = fp.BaseURL(),
         .extra = "lang: en\nlanguage: en\nhistory_enabled: false\ncurrent_region: yq\ncurrent_project: P1\n"
                  "current_user: alice\n"}));
  }

  // A JSON document or line (objects as maps: keys sorted when written).
  static jsonv::Value Json(const std::string& text) {
    auto v = jsonv::Parse(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : jsonv::Value();
  }

  fake::FakePlatform fp;
  VornEnv env;
};

}  // namespace testsupport
