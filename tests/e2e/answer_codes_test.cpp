// A platform answer code through real commands: it takes the registry row
// stored under it whichever command sent the request, so a time-out code is
// retried on an idempotent call and a permission or login code keeps its own
// exit code and hint in commands that pass the client's error on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_session.h"
#include "project_fixture.h"

namespace {

using fake::Answer;

constexpr const char* kProjects = "/api/project/vornProject/userPageProjects";
constexpr const char* kProjectDetail = "/api/project/vornProject/getDetailByCode";
constexpr const char* kBillingGroups = "/api/billing/vornBilling/listByUser";

constexpr const char* kTokenHint =
    "The PAT is invalid, expired, or has been deleted. Please regenerate it on the Web under Profile → Access Tokens.";

jsonv::Value Envelope(const std::string& out) {
  auto v = jsonv::Parse(out);
  EXPECT_TRUE(v.has_value()) << out;
  return v ? *v : jsonv::Value();
}

// What a failed command's JSON envelope says.
struct Failure {
  int exit_code;
  int business_code;
  std::string type;
  std::string message;
  std::string hint;
};

void ExpectFailure(const testsupport::RunResult& r, const Failure& want) {
  EXPECT_EQ(r.exit_code, want.exit_code) << r.out << r.err;
  jsonv::Value env = Envelope(r.out);
  const jsonv::Value* error = env.get("error");
  ASSERT_TRUE(error != nullptr && error->is_object()) << r.out;
  EXPECT_EQ(env.get("exit_code")->number(), want.exit_code);
  EXPECT_EQ(error->get("type")->as_string(), want.type);
  EXPECT_EQ(error->get("detail")->get("business_code")->number(), want.business_code);
  EXPECT_EQ(env.get("message")->as_string(), want.message);
  ASSERT_TRUE(error->get("hint")) << r.out;
  EXPECT_EQ(error->get("hint")->as_string(), want.hint);
}

// 10609 is a time-out row: an idempotent call is sent three times in all and
// ends with that row, or with the command's own wrapping of it.
TEST(AnswerCodes, TimeOutCodeIsRetriedInEveryCommand) {
  struct Case {
    const char* name;
    std::string method;
    std::string path;
    std::vector<std::string> args;
    Failure want;
    std::string detail_error;  // the wrapped error's text, when the command wraps it
  } cases[] = {
      {"project ls", "GET", kProjects, {"project", "ls"},
       {8, 10609, "network_timeout", "Network request timed out", "Check network and retry"}, ""},
      {"billing ls", "GET", kBillingGroups, {"billing", "ls"},
       {8, 10609, "network_timeout", "Network request timed out", "Check network and retry"}, ""},
      {"data ls", "POST", datatest::kMetaQuery, {"data", "ls"},
       {7, 10305, "service_error", "File list query failed", "Retry later; contact support if it persists"},
       "Network request timed out: slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    s.fp.On(c.method, c.path, Answer::Code(10609, "slow"));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = s.Run(args);
    ExpectFailure(r, c.want);
    EXPECT_EQ(s.fp.Count(c.method, c.path), 3u);
    const jsonv::Value env = Envelope(r.out);
    ASSERT_TRUE(env.get("data")) << r.out;
    EXPECT_EQ(jsonv::Write(*env.get("data")), c.detail_error.empty() ? R"({"api_code":10609,"api_msg":"slow"})"
                                                                     : R"({"error":")" + c.detail_error + R"("})");
  }
}

// A code of another module's row keeps that row in a command that passes the
// client's error on.
TEST(AnswerCodes, RowOfAnotherModuleIsKept) {
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> args;
    int code;
    Failure want;
  } cases[] = {
      {"project detail, no access", kProjectDetail, {"project", "detail"}, 41002,
       {4, 41002, "permission_denied", "No permission to access the project", "Contact the project admin for access"}},
      {"project ls, token refused", kProjects, {"project", "ls"}, 60003,
       {3, 60003, "auth_failed", "Authentication failed", kTokenHint}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    projecttest::Session s;
    s.Config();
    s.fp.On("GET", c.path, Answer::Code(c.code, "refused"));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = s.Run(args);
    ExpectFailure(r, c.want);
    EXPECT_EQ(s.fp.Count("GET", c.path), 1u);

    // The table form: the row's lines on standard error.
    auto t = s.Run(c.args);
    EXPECT_EQ(t.exit_code, c.want.exit_code);
    EXPECT_EQ(t.err, "Error: " + c.want.message + ": refused\nbusiness_code: " + std::to_string(c.code) +
                         "\nhint: " + c.want.hint + "\n");
  }
}

}  // namespace
