#pragma once
// A logged-in session for the data command tests: config.yaml pointing at a
// fake platform, token stored in clear (encrypt false).
#include <string>

#include "support/fake_platform.h"
#include "jsonv/json.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace datatest {

inline constexpr const char* kMetaQuery = "/api/data/file/meta/query";

inline void WriteSession(const testsupport::VornEnv& env, const fake::FakePlatform& fp, const std::string& cwd,
                         const std::string& extra = "") {
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(),
       .extra = "current_project: P1\ncurrent_region: bj\nlang: en\nlanguage: en\ndata_cwd: '" + cwd + "'\n" + extra}));
}

inline jsonv::Value Json(const std::string& text) {
  auto v = jsonv::Parse(text);
  return v ? *v : jsonv::Value();
}

}  // namespace datatest
