#pragma once
// A logged-in session for the data command tests: config.yaml pointing at a
// fake platform, token stored in clear (encrypt false).
#include <string>
#include <vector>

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

// A file name as an answer may hold it, stored in a legacy encoding or sent
// with a lone surrogate escape, and as vorn shows it: U+FFFD for each byte
// that begins no well-formed UTF-8 sequence and for each lone surrogate.
struct IllFormedName {
  const char* what;
  std::string sent;  // inside the answer's JSON string
  std::string shown;
};

inline std::vector<IllFormedName> IllFormedNames() {
  return {
      {"Latin-1", "caf\xe9.fq", "caf\xEF\xBF\xBD.fq"},
      {"GBK", "\xb2\xe2.fq", "\xEF\xBF\xBD\xEF\xBF\xBD.fq"},
      {"a lone high surrogate escape", "x\\ud800.fq", "x\xEF\xBF\xBD.fq"},
      {"a lone low surrogate escape", "x\\udc00.fq", "x\xEF\xBF\xBD.fq"},
  };
}

inline jsonv::Value Json(const std::string& text) {
  auto v = jsonv::Parse(text);
  return v ? *v : jsonv::Value();
}

}  // namespace datatest
