// The deletion's path list and how a failed deletion is told.
#include <gtest/gtest.h>

#include "codes/cli_error.h"
#include "data/rm.h"
#include "jsonv/json.h"

namespace {

TEST(ResolveRmPaths, CommasBlanksAndOrder) {
  struct Case {
    const char* cwd;
    const char* arg;
    std::vector<std::string> want;
  } cases[] = {
      {"/Files/x", "a.txt,/Files/b.txt", {"/Files/x/a.txt", "/Files/b.txt"}},
      {"/Files/x", "a.txt, b.txt", {"/Files/x/a.txt", "/Files/x/ b.txt"}},
      {"/Files/x", "a.txt,", {"/Files/x/a.txt"}},
      {"/Files/x", ",,a,,", {"/Files/x/a"}},
      {"/Files/x", "a,a", {"/Files/x/a", "/Files/x/a"}},
      {"/Files/x", "../y/", {"/Files/y"}},
      {"", "a", {"/Files/a"}},
      {"/Files/x", "", {}},
      {"/Files/x", ",", {}},
      {"/Files/x", ",,,", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(data::ResolveRmPaths(c.cwd, c.arg), c.want) << c.arg;
}

// The client's error for an answer code and message.
codes::CliError Answered(int code, const std::string& msg) {
  jsonv::Object details = jsonv::Object::Map();
  details.set("api_code", jsonv::Value(code));
  details.set("api_msg", jsonv::Value(msg));
  return codes::NewFromEntry(codes::MapAPI(code, "data"), jsonv::Value(std::move(details)));
}

// A failed deletion keeps the row's code, type and exit code, speaks of the
// deletion with no hint, and carries the count in its details.
TEST(DeletionFailure, MessageHintAndDetails) {
  struct Case {
    const char* name;
    codes::CliError in;
    std::string error;  // LocalizedError("en")
    std::string details;
  } cases[] = {
      {"server message", Answered(10601, "无权限"), "无权限", R"({"api_code":10601,"total_count":3})"},
      {"empty server message", Answered(10301, ""), "deletion failed",
       R"({"api_code":10301,"api_msg":"","total_count":3})"},
      {"no answer", codes::NewFromEntry(codes::MapHTTP(0), codes::ErrorDetail("connection refused")),
       "deletion failed: connection refused", R"({"error":"connection refused","total_count":3})"},
      {"no details", codes::New(99999), "deletion failed", R"({"total_count":3})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const codes::CliError out = data::DeletionFailure(c.in, 3);
    EXPECT_EQ(out.CliCode(), c.in.CliCode());
    EXPECT_EQ(out.ExitCode(), c.in.ExitCode());
    EXPECT_EQ(out.entry.type, c.in.entry.type);
    EXPECT_EQ(out.Error(), c.error);
    EXPECT_EQ(out.LocalizedError("zh"), c.error);
    EXPECT_EQ(out.Hint("en"), "");
    EXPECT_EQ(out.Hint("zh"), "");
    EXPECT_EQ(jsonv::Write(out.data), c.details);
  }
}

}  // namespace
