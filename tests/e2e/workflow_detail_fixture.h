#pragma once
// A signed-in user with a current project and a fake platform that answers
// the look-ups of workflow info, plan and check_parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"

namespace wdltest {

inline constexpr const char* kPerm = "/api/user/vornSubjectBizPerm/getUserPermTree";
inline constexpr const char* kDetail = "/workflow/api/v1/workflows/findWorkflowDetail/";
inline constexpr const char* kList = "/workflow/api/v1/workflows/";
inline constexpr const char* kSearch = "/api/publib/vornRes/search";
inline constexpr const char* kPageImage = "/api/publib/vornApp/pageImage";

inline constexpr const char* kGranted =
    R"({"code":0,"data":{"codeTree":{"project_management":{"workflow_analysis":{"workflow":{"detail":true}}}}}})";
inline constexpr const char* kRefused = R"({"code":0,"data":{"codeTree":{}}})";

// A project workflow created in the project by amy, official, free, with
// one input and one output.
inline constexpr const char* kHelloDetail = R"js({"code":0,"data":{
  "name":"Hello","official_workflow":"yes","version":"1.0.2","create_ts":"2024-03-05","user_name":"amy",
  "workflow_tag":"demo","description":"says hello",
  "inputs":{"main.n":"Int (optional, default = 3)"},"input_desc":{"main.n":{"param_des":"count"}},
  "outputs":{"main.out":"File"},"source_content":"workflow main {}"}})js";

// An object of `n` members "<prefix><i in seven digits>", each `value`
// (JSON text).
inline std::string Members(size_t n, const std::string& prefix, const std::string& value) {
  std::string s = "{";
  s.reserve(n * (prefix.size() + value.size() + 11));
  for (size_t i = 0; i < n; ++i) {
    const std::string number = std::to_string(i);
    s += i ? ",\"" : "\"";
    s += prefix;
    s.append(7 - std::min<size_t>(7, number.size()), '0');
    s += number + "\":" + value;
  }
  return s + "}";
}

// A project workflow's detail as the whole body, holding the members
// `parts` (JSON text).
inline std::string DetailOf(const std::string& parts) {
  return R"({"workflowid":"WF1","workflowname":"wf","name":"wf","version":"1",)" + parts + "}";
}

// Serves `detail` (the whole body) as the project's detail of wf, and the
// public library as holding no workflow of that name.
inline void ServeDetail(fake::FakePlatform& fp, const std::string& detail) {
  fp.Reset();
  fp.On("GET", wdltest::kPerm, fake::Answer::Json(wdltest::kGranted));
  fp.On("GET", wdltest::kDetail, fake::Answer::Json(detail));
  fp.On("GET", wdltest::kSearch, fake::Answer::Json(R"({"code":0,"data":{"total":0,"records":[]}})"));
}

class WorkflowDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    Config();
    fp.ExpectEveryRuleUsed();
  }

  void Config(const std::string& user = "amy", const std::string& project = "P1") {
    std::string extra = "lang: en\nlanguage: en\nhistory_enabled: false\n";
    if (!project.empty()) extra += "current_project: " + project + "\n";
    if (!user.empty()) extra += "current_user: " + user + "\n";
    env.WriteConfig(testsupport::SessionConfig({.base_url = fp.BaseURL(), .extra = extra}));
  }

  void Get(const char* path, std::map<std::string, std::string> query, std::string body, int status = 200) {
    fp.AddRule({.method = "GET", .path = path, .query = std::move(query),
                .answers = {fake::Answer::Json(std::move(body), status)}});
  }
  void Perm(bool granted) { Get(kPerm, {}, granted ? kGranted : kRefused); }
  void Detail(const std::string& name, std::string body, int status = 200) {
    Get(kDetail, {{"workflow_name", name}}, std::move(body), status);
  }
  // The public search for `name` answering `records`.
  void Search(const std::string& name, const std::string& records) {
    const std::string total = records == "[]" ? "0" : "1";
    Get(kSearch, {{"kw", name}, {"limit", "10"}}, R"({"code":0,"data":{"total":)" + total + R"(,"records":)" + records + "}}");
  }
  void PublicDetail(const std::string& oid, std::string body) {
    Get(("/api/publib/vornApp/workflow/detail/" + oid + "/").c_str(), {}, std::move(body));
  }
  // A public workflow found by its exact name, without images.
  void Public(const std::string& name, const std::string& oid, const std::string& item_extra = "",
              const std::string& raw_extra = "") {
    Search(name, R"([{"name":")" + name + R"(","oid":")" + oid + R"("}])");
    PublicDetail(oid, R"({"code":0,"isSto":1,"data":{"item":{"appName":")" + name + R"(","oid":")" + oid + "\"" +
                          item_extra + R"(},"raw":{"id":"r-)" + oid + "\"" + raw_extra + "}}}");
    Get(kPageImage, {{"id", oid}}, R"({"code":0,"data":{"records":[]}})");
  }

  static jsonv::Value Json(const testsupport::RunResult& r) {
    auto v = jsonv::Parse(r.out, {.objects_as_records = true});
    EXPECT_TRUE(v.has_value()) << r.out << r.err;
    return v ? *v : jsonv::Value();
  }
  static std::string Data(const testsupport::RunResult& r) {
    const jsonv::Value env = Json(r);
    const jsonv::Value* d = env.get("data");
    return d != nullptr ? jsonv::Write(*d) : "<none>";
  }
  static std::string ErrorText(const testsupport::RunResult& r) {
    const jsonv::Value env = Json(r);
    const jsonv::Value* e = env.get("error");
    return e != nullptr ? jsonv::Write(*e) : "<none>";
  }
  // Method and path of every request, in order.
  std::vector<std::string> Sent() const {
    std::vector<std::string> out;
    for (const auto& r : fp.Requests()) out.push_back(r.method + " " + r.path);
    return out;
  }

  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

}  // namespace wdltest
