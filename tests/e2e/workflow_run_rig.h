/*
 * Lets a test run the command against scripted answers and read back what was submitted. Building
 * a Rig writes a configuration that points at its own fake platform. A test then scripts the
 * answers, with Platform or rule by rule, before calling Run, and afterwards looks into the
 * request log through Last or SentInputs. The free functions build the answer bodies, so a test
 * can vary one of them and keep the rest.
 */
#pragma once
// vorn workflow run against the fake platform: a signed-in session in
// project P1234 of user alice, the platform's answers for a run of the
// workflow echo_hello, and the submitted inputs.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"
#include "support/xlsx_builder.h"

namespace wfruntest {

using fake::Answer;
using Strings = std::vector<std::string>;

inline constexpr const char* kBalance = "/api/billing/vornBillingProject/listRecord";
inline constexpr const char* kExpense = "/api/billing/vornSpecification/listRecord";
inline constexpr const char* kDetail = "/workflow/api/v1/workflows/findWorkflowDetail/";
inline constexpr const char* kSave = "/api/task/vornTask/saveBatchWorkflow";
inline constexpr const char* kTasks = "/api/task/vornTask/userPageTasks";

// The balance is sent as a string, so a test can pass blanks or text that is no number.
inline std::string Balance(const std::string& text) {
  return R"({"code":0,"data":[{"billing":{"balance":")" + text + R"("}}]})";
}

// A workflow whose inputs are call.name (String) and call.n (Int, optional).
inline std::string Detail(int billing_type = 0, const std::string& inputs = R"j({"call.name":"String","call.n":"Int (optional)"})j") {
  return R"({"workflowid":"WF1","workflowname":"echo_hello","version":"1.2","official_tag":"v","billing_type":)" +
         std::to_string(billing_type) + R"(,"origin_id":"O7","inputs":)" + inputs + "}";
}

// Without indentation and HTML escaping, characters such as < and & stay as they are and results
// compare with plain literals.
inline std::string Compact(const jsonv::Value& v) { return jsonv::Write(v, {.indent = false, .escape_html = false}); }

struct Rig {
  Rig() {
    env.WriteConfig(testsupport::SessionConfig(
        {.base_url = fp.BaseURL(),
         .extra = "history_enabled: false\nlang: en\ncurrent_project: P1234\ncurrent_user: alice\n"}));
  }

  // Balance 100, the detail, the batch B123 and its tasks T1 and T2.
  void Platform(const std::string& balance = Balance(" 100 "), const std::string& detail = Detail()) {
    // The rule is tied to the query, so a balance request for another project or type does not get
    // this answer.
    fp.AddRule({.method = "GET", .path = kBalance, .query = {{"projectCode", "P1234"}, {"type", "3"}},
                .answers = {Answer::Json(balance)}});
    fp.On("GET", kDetail, Answer::Json(detail));
    fp.On("POST", kSave, Answer::Json(R"({"code":0,"data":"B123"})"));
    fp.On("POST", kTasks, Answer::Json(R"({"code":0,"data":{"records":[{"taskId":"T1"},{"taskId":"T2"}]}})"));
  }

  // The arguments are taken by value, so adding the command words leaves the caller's list
  // unchanged.
  testsupport::RunResult Run(Strings args, std::chrono::milliseconds limit = testsupport::kRunLimit) {
    args.insert(args.begin(), {"workflow", "run"});
    return env.Run(args, "", limit);
  }

  std::optional<fake::LoggedRequest> Last(const std::string& path) const {
    const auto all = fp.Requests();
    for (auto r = all.rbegin(); r != all.rend(); ++r) {
      // Walking from the end finds the newest request. It is returned as a copy, since the local
      // list ends with the call.
      if (r->path == path) return *r;
    }
    return std::nullopt;
  }

  // The analyse parameters' inputs of the last submission.
  std::string SentInputs() const {
    auto req = Last(kSave);
    // A marker rather than an empty string, which would also result from a submission without
    // entries.
    if (!req) return "<no submission>";
    auto body = jsonv::Parse(req->body);
    std::string out;
    for (const auto& p : body->get("analyseParams")->as_array()) {
      // An entry S1 with one input reads S1={"call.name":"x"}; and the entries follow in the order
      // sent.
      out += p.get("entityId")->as_string() + "=" + Compact(*p.get("inputs")) + ";";
    }
    return out;
  }

  std::string File(const std::string& name, const std::string& bytes) const {
    const auto path = env.home() / name;
    // The name may contain folders, which must exist before the file is written.
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteBytes(path, bytes);
    return path.string();
  }

  // Declared before env, so it is destroyed after it.
  fake::FakePlatform fp;
  testsupport::VornEnv env;
};

}  // namespace wfruntest
