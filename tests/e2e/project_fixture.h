#pragma once
// A logged-in session against the fake platform for the project commands:
// the token is written into config.yaml as the plain bundle (encrypt false).
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace projecttest {

struct Session {
  Session() = default;
  explicit Session(fake::Options options) : fp(std::move(options)) {}

  fake::FakePlatform fp;
  testsupport::VornEnv env;

  // The configuration: logged in, region QOZ-Center (zone yq), English
  // names, current project P1; `extra` lines are appended (later keys win).
  void Config(const std::string& extra = "", bool logged_in = true) {
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(),
                                                .logged_in = logged_in,
                                                .extra = "lang: en\nlanguage: en\nhistory_enabled: false\n"
                                                         "current_region: QOZ-Center\ncurrent_project: P1\n"
                                                         "available_regions:\n  - QOZ-Center\n  - Beijing\n" +
                                                         extra}));
  }
  testsupport::RunResult Run(std::vector<std::string> args) { return env.Run(args); }

};

inline std::string Ok(const std::string& data) { return R"({"code":0,"msg":"ok","data":)" + data + "}"; }

// The `data` member of a JSON envelope written on standard output, members in text order.
inline jsonv::Value Data(const std::string& out) {
  auto v = jsonv::Parse(out, {.objects_as_records = true});
  if (!v || !v->is_object() || v->get("data") == nullptr) {
    ADD_FAILURE() << "no envelope: " << out;
    return {};
  }
  return *v->get("data");
}

inline std::vector<std::string> Keys(const jsonv::Value& obj) {
  std::vector<std::string> k;
  if (obj.is_object()) {
    for (const auto& m : obj.as_object().members()) k.push_back(m.first);
  }
  return k;
}

inline std::string Q(const fake::LoggedRequest& r, const std::string& key) {
  auto it = r.query.find(key);
  if (it == r.query.end()) return "<absent>";
  return it->second.empty() ? std::string() : it->second[0];
}

}  // namespace projecttest
