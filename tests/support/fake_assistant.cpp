/*
 * Lets a test script and inspect the assistant's endpoints by enum value instead of by path. On,
 * OnSequence and Count turn a call into its path through AssistantPath, and Calls uses the same
 * function to turn logged paths back into calls, so the two directions agree. Rules and log live
 * in the fake platform beneath; Calls builds its list anew from that log each time.
 */
#include "support/fake_assistant.h"

#include "jsonv/json.h"

namespace fake {
namespace {

// What Calls() compares a path with; an enumerator that gains a path must be added here too, or
// its requests come back as Other.
constexpr AssistantCall kCalls[] = {AssistantCall::ResourceCfg, AssistantCall::Start, AssistantCall::Close,
                                    AssistantCall::Status};

// Asks HasHeader first, so that an absent header becomes nullopt and one logged with an empty
// value does not.
std::optional<std::string> HeaderOf(const LoggedRequest& r, std::string_view name) {
  if (!r.HasHeader(name)) return std::nullopt;
  return r.Header(name);
}

}  // namespace

std::string_view AssistantPath(AssistantCall call) {
  switch (call) {
    case AssistantCall::ResourceCfg:
      return "/chat_svr/intelligent_analysis_get_resource_cfg";
    case AssistantCall::Start:
      return "/chat_svr/intelligent_analysis_start_workspace";
    case AssistantCall::Close:
      return "/chat_svr/intelligent_analysis_close_workspace";
    case AssistantCall::Status:
      return "/chat_svr/intelligent_analysis_get_workspace_status";
    case AssistantCall::Other:
      break;
  }
  return "";
}

// Both arguments go in as raw JSON, so a string must bring its own quotes.
Answer AssistantOk(std::string_view data_json, std::string_view ret_json) {
  return Answer::Json(R"({"ret":)" + std::string(ret_json) + R"(,"msg":"ok","data":)" + std::string(data_json) + "}");
}

// Only `msg` is escaped: ("5", "bad") gives {"ret":5,"msg":"bad"}.
Answer AssistantRejected(std::optional<std::string_view> ret_json, std::string_view msg) {
  std::string body = "{";
  if (ret_json) body += R"("ret":)" + std::string(*ret_json) + ",";
  return Answer::Json(body + R"("msg":)" + jsonv::Write(jsonv::Value(msg)) + "}");
}

void FakeAssistant::On(AssistantCall call, Answer answer) {
  fp_.On("POST", std::string(AssistantPath(call)), std::move(answer));
}

void FakeAssistant::OnSequence(AssistantCall call, std::vector<Answer> answers) {
  fp_.OnSequence("POST", std::string(AssistantPath(call)), std::move(answers));
}

std::vector<AssistantRequest> FakeAssistant::Calls() const {
  std::vector<AssistantRequest> out;
  for (const LoggedRequest& r : fp_.Requests()) {
    AssistantRequest a;
    for (AssistantCall c : kCalls) {
      // Without a match the call keeps its default, Other.
      if (r.path == AssistantPath(c)) a.call = c;
    }
    a.method = r.method;
    a.path = r.path;
    a.body = r.body;
    a.access_token = HeaderOf(r, "X-Access-Token");
    a.user_id = HeaderOf(r, "ruzivar-user-id");
    a.zone = HeaderOf(r, "x-zone");
    a.client_app = HeaderOf(r, "X-Client-App");
    out.push_back(std::move(a));
  }
  return out;
}

size_t FakeAssistant::Count(AssistantCall call) const { return fp_.Count("POST", AssistantPath(call)); }

}  // namespace fake
