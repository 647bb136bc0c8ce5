#pragma once
// A stand-in for the AI-assistant service's workspace endpoints, a thin layer
// on the fake platform (same strictness: a request no rule expects fails the
// running test; same log).
//
//   fake::FakeAssistant fa;
//   fa.On(fake::AssistantCall::Start, fake::AssistantOk(R"({"execd_base_url":"https://x","token":"t"})"));
//   fa.On(fake::AssistantCall::Close, fake::AssistantRejected("5", "bad"));
//   fa.On(fake::AssistantCall::Close, fake::Answer::Text("down", 500));  // an HTTP failure
//   ... ruzivar_base_url: fa.BaseURL() ...
//   auto calls = fa.Calls();
//   EXPECT_EQ(calls[0].call, fake::AssistantCall::Start);
//   EXPECT_EQ(calls[0].user_id, "10304");
//   EXPECT_EQ(calls[0].zone, std::nullopt);  // no x-zone header
//
// Every endpoint is a POST of a JSON body answered with {"ret","msg","data"}:
// `ret` 0, "0" or "" succeeds; any other `ret`, a missing one and an HTTP
// failure fail.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_platform.h"

namespace fake {

enum class AssistantCall { ResourceCfg, Start, Close, Status, Other };

// "/chat_svr/intelligent_analysis_get_resource_cfg", ..._start_workspace,
// ..._close_workspace, ..._get_workspace_status; "" for Other.
std::string_view AssistantPath(AssistantCall call);

// {"ret":<ret_json>,"msg":"ok","data":<data_json>}; `ret_json` may be "0",
// "\"0\"" or "\"\"", the three forms of success.
Answer AssistantOk(std::string_view data_json = "null", std::string_view ret_json = "0");
// {"ret":<ret_json>,"msg":<msg>} (no `ret` member when `ret_json` is nullopt).
Answer AssistantRejected(std::optional<std::string_view> ret_json, std::string_view msg);

// One logged request, with the headers the service reads. A header that was
// not sent is nullopt (a header sent with an empty value may be dropped by
// the normal server mode; the raw-socket mode, Options::Raw(), keeps it).
struct AssistantRequest {
  AssistantCall call = AssistantCall::Other;
  std::string method;
  std::string path;
  std::string body;  // the JSON text as sent
  std::optional<std::string> access_token;  // X-Access-Token
  std::optional<std::string> user_id;       // ruzivar-user-id
  std::optional<std::string> zone;          // x-zone
  std::optional<std::string> client_app;    // X-Client-App
};

class FakeAssistant {
 public:
  explicit FakeAssistant(Options opts = {}) : fp_(std::move(opts)) {}

  // "http://127.0.0.1:PORT": the value of ruzivar_base_url.
  std::string BaseURL() const { return fp_.BaseURL(); }
  // The fake under it: Reset, ExpectEveryRuleUsed, Problems, raw requests.
  FakePlatform& platform() { return fp_; }

  // Answers every POST of that call with `answer`.
  void On(AssistantCall call, Answer answer);
  // Successive answers for successive calls; the last repeats.
  void OnSequence(AssistantCall call, std::vector<Answer> answers);

  std::vector<AssistantRequest> Calls() const;
  size_t Count(AssistantCall call) const;

 private:
  FakePlatform fp_;
};

}  // namespace fake
