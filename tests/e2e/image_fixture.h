#pragma once
// A logged-in session against the fake platform for the image commands:
// current project P1234 (or none), English messages, the envelope read back
// with its objects in the order written.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace imagetest {

constexpr const char* kList = "/mirabook/api/vorn/image/list";
constexpr const char* kPublic = "/api/publib/vornRes/search";

class ImageSession : public ::testing::Test {
 protected:
  // `command` is "ls" or "info".
  explicit ImageSession(std::string command) : command_(std::move(command)) {}

  void SetUp() override { Config(); }

  void Config(const std::string& project = "P1234") {
    std::string extra = "lang: en\nlanguage: en\nhistory_enabled: false\n";
    if (!project.empty()) extra += "current_project: " + project + "\n";
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = extra}));
  }

  // vorn image <command> args...
  testsupport::RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"image", command_});
    return env.Run(args);
  }

  jsonv::Value Json(const testsupport::RunResult& r) {
    auto v = jsonv::Parse(r.out, {.objects_as_records = true});
    EXPECT_TRUE(v.has_value()) << r.out << r.err;
    return v ? *v : jsonv::Value();
  }
  static const jsonv::Value& Data(const jsonv::Value& envelope) {
    static const jsonv::Value kNull;
    const jsonv::Value* d = envelope.get("data");
    return d != nullptr ? *d : kNull;
  }
  // The envelope's data as compact JSON text.
  std::string DataText(const testsupport::RunResult& r) { return jsonv::Write(Data(Json(r))); }
  // A decoded number as its text.
  static std::string Num(const jsonv::Value& v, const char* key) {
    const jsonv::Value* n = v.get(key);
    return n != nullptr && n->is_double() ? n->literal() : "<none>";
  }
  static std::string Text(const jsonv::Value& v, const char* key) {
    const jsonv::Value* t = v.get(key);
    return t != nullptr && t->is_string() ? t->as_string() : "<none>";
  }
  static std::string Q(const fake::LoggedRequest& r, const std::string& key) {
    auto it = r.query.find(key);
    return it == r.query.end() || it->second.empty() ? "<none>" : it->second.front();
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;

 private:
  std::string command_;
};

}  // namespace imagetest
