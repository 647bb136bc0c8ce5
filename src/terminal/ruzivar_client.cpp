/*
 * Speaks to the assistant service through one shared routine, Post, which builds the request,
 * sends it and accepts the answer only if the transport, the HTTP status, the JSON and the `ret`
 * member are all good. The public calls around it differ in the body they build, in how they pass
 * the zone and in what they take from the answer. CloseRunningWorkspace is built from two of them,
 * a start followed by a close. The methods are const and keep nothing between calls, so ids from a
 * start must be handed back by the caller.
 */
#include "terminal/ruzivar_client.h"

#include "codes/try.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "jsonv/json.h"
#include "output/text_form.h"
#include "platform/host_port.h"
#include "terminal/http_exchange.h"

namespace terminal {
namespace {

using text::TrimSpace;

constexpr std::string_view kDefaultZone = "yq";
constexpr std::string_view kBaseURLUnset =
    "ruzivar_base_url is not set: vorn config set ruzivar_base_url https://<your assistant service>";

std::string ZoneOrDefault(std::string_view zone) {
  std::string_view z = TrimSpace(zone);
  return std::string(z.empty() ? kDefaultZone : z);
}

// Returns by value, so the result stays usable after the answer it came from is gone. A missing or
// oddly typed `data` is not an error here; callers see an empty map and must cope with absent
// members.
Map DataObject(const Map& answer) {
  const jsonv::Value* data = answer.find("data");
  if (data != nullptr && data->is_object()) return data->as_object();
  return jsonv::Object::Map();
}

}  // namespace

// The checks run from the outside in, and each failure names the path, so the caller can tell
// which request went wrong. Only the path goes into the message, not the base URL.
tl::expected<Map, std::string> RuzivarClient::Post(std::string_view path, const Map& body,
                                                   std::string_view accessToken,
                                                   const std::optional<std::string_view>& userID,
                                                   std::string_view zone) const {
  const std::string p(path);
  // Works on a copy because the record flag is changed, and the caller's body must stay as it was.
  Map sorted = body;
  sorted.set_record(false);
  detail::Request req;
  std::string base = BaseURL;
  while (!base.empty() && base.back() == '/') base.pop_back();
  req.url = base + p;
  req.body = jsonv::Write(jsonv::Value(std::move(sorted)));
  req.timeout = Timeout;
  req.headers.emplace_back("Content-Type", "application/json");
  // A blank token leaves the header out altogether instead of sending it empty; the client app and
  // zone below follow the same rule.
  if (auto t = TrimSpace(accessToken); !t.empty()) req.headers.emplace_back("X-Access-Token", std::string(t));
  if (auto a = TrimSpace(ClientApp); !a.empty()) req.headers.emplace_back("X-Client-App", std::string(a));
  // Presence is what counts here, not content, and the id goes out untrimmed. FetchUserIdentity
  // passes nullopt because the id is what it is asking for.
  if (userID) req.headers.emplace_back("ruzivar-user-id", std::string(*userID));
  if (auto z = TrimSpace(zone); !z.empty()) req.headers.emplace_back("x-zone", std::string(z));

  // The built-in placeholder address is never looked up.
  if (platform::NeverResolves(req.url)) return tl::unexpected("ruzivar POST " + p + ": " + std::string(kBaseURLUnset));
  auto sent = detail::Fetch(req, kMaxRuzivarAnswerBytes);
  if (!sent) return tl::unexpected("ruzivar POST " + p + ": " + sent.error());
  // Anything outside 200 to 299 fails, a 302 included. The body is quoted only up to a fixed
  // length, so a long error page cannot flood the message.
  if (sent->status < 200 || sent->status > 299) {
    return tl::unexpected("ruzivar POST " + p + " HTTP " + std::to_string(sent->status) + ": " +
                          sent->body.substr(0, kRuzivarErrorBodyBytes));
  }
  auto decoded = detail::DecodeObject(sent->body);
  if (!decoded) return tl::unexpected("ruzivar POST " + p + ": invalid JSON: " + decoded.error());
  Map answer = std::move(*decoded);
  // A 2xx status alone does not mean success: the service can refuse in the envelope, so `ret` is
  // judged before anyone sees the map.
  const jsonv::Value* ret = answer.find("ret");
  if (!RuzivarRetOK(ret)) {
    // Stays as the message when `msg` is missing, is not text or is blank.
    std::string msg = "request rejected";
    if (const jsonv::Value* m = answer.find("msg"); m != nullptr && m->is_string() && !TrimSpace(m->as_string()).empty()) {
      msg = text::CapQuoted(m->as_string());
    }
    const std::string ret_text = ret == nullptr ? "<nil>" : text::CapQuoted(output::DefaultText(*ret));
    return tl::unexpected("ruzivar POST " + p + " failed (ret=" + ret_text + "): " + msg);
  }
  return answer;
}

// The zone travels in the body here, with the default filled in, and the blank last argument keeps
// the x-zone header out. StartWorkspace does it the other way round.
tl::expected<std::vector<ResourceOption>, std::string> RuzivarClient::ListResources(
    std::string_view accessToken, std::string_view userID, std::string_view projectID, std::string_view zone) const {
  Map body = jsonv::Object::Map();
  body.set("project_id", std::string(projectID));
  body.set("zone", ZoneOrDefault(zone));
  body.set("search_type", 2);
  body.set("resource_type", 6);
  VORN_TRY_ASSIGN(const Map answer,
                  Post("/chat_svr/intelligent_analysis_get_resource_cfg", body, accessToken, userID, ""));
  std::vector<ResourceOption> out;
  const jsonv::Value* data = answer.find("data");
  // No `data` means no sizes on offer, which is a valid empty list. Any other type that is not an
  // array is an error, so a changed answer format is not mistaken for an empty offer.
  if (data == nullptr || data->is_null()) return out;
  if (!data->is_array()) {
    return tl::unexpected(std::string("ruzivar get_resource_cfg: unexpected data type ") + jsonv::KindName(*data));
  }
  for (const auto& item : data->as_array()) {
    if (!item.is_object()) continue;
    const Map& o = item.as_object();
    // Filled by position, so the order must follow the fields of ResourceOption: ID, ModelValue,
    // Label, Value. All are strings, and the compiler would not notice a swap.
    out.push_back({AnyString(o.find("id")), AnyString(o.find("model_value")), AnyString(o.find("label")),
                   AnyString(o.find("value"))});
  }
  return out;
}

tl::expected<WorkspaceCreds, std::string> RuzivarClient::StartWorkspace(std::string_view accessToken,
                                                                        std::string_view userID,
                                                                        std::string_view projectID,
                                                                        std::string_view zone,
                                                                        std::string_view resourceID) const {
  Map body = jsonv::Object::Map();
  body.set("project_id", std::string(projectID));
  // A blank id leaves the key out of the body, so the request names no size. CloseRunningWorkspace
  // relies on this, having no size to ask for.
  if (auto r = TrimSpace(resourceID); !r.empty()) body.set("resource_id", std::string(r));
  VORN_TRY_ASSIGN(const Map answer, Post("/chat_svr/intelligent_analysis_start_workspace", body, accessToken, userID,
                                         ZoneOrDefault(zone)));
  // Missing members become empty strings, not errors, so callers must check the fields they need.
  return CredsFromStartData(DataObject(answer));
}

tl::expected<void, std::string> RuzivarClient::CloseWorkspace(std::string_view accessToken, std::string_view userID,
                                                              std::string_view taskID, std::string_view workspaceID,
                                                              std::string_view zone) const {
  Map body = jsonv::Object::Map();
  body.set("task_id", std::string(taskID));
  body.set("workspace_id", std::string(workspaceID));
  // The answer's content is dropped; that Post accepted it is the whole result.
  VORN_TRY(Post("/chat_svr/intelligent_analysis_close_workspace", body, accessToken, userID, ZoneOrDefault(zone)));
  return {};
}

tl::expected<Map, std::string> RuzivarClient::WorkspaceStatus(std::string_view accessToken, std::string_view userID,
                                                              std::string_view taskID) const {
  Map body = jsonv::Object::Map();
  body.set("task_id", std::string(taskID));
  VORN_TRY_ASSIGN(const Map answer,
                  Post("/chat_svr/intelligent_analysis_get_workspace_status", body, accessToken, userID, ""));
  return DataObject(answer);
}

tl::expected<CloseRunningResult, std::string> RuzivarClient::CloseRunningWorkspace(std::string_view accessToken,
                                                                                   std::string_view userID,
                                                                                   std::string_view projectID,
                                                                                   std::string_view zone) const {
  CloseRunningResult result;
  // A failed start returns at once, because without its answer there are no ids to close with.
  VORN_TRY_ASSIGN(result.creds, StartWorkspace(accessToken, userID, projectID, zone, ""));
  // Both ids are needed by the close request. The credentials are still returned with the error,
  // so the caller can see what the start told.
  if (TrimSpace(result.creds.TaskID).empty() || TrimSpace(result.creds.WorkspaceID).empty()) {
    result.error = "missing task_id/workspace_id for close (status=" + text::CapQuoted(result.creds.Status) + ")";
    return result;
  }
  if (auto closed = CloseWorkspace(accessToken, userID, result.creds.TaskID, result.creds.WorkspaceID, zone); !closed) {
    result.error = closed.error();
  }
  return result;
}

tl::expected<RuzivarUserIdentity, std::string> RuzivarClient::FetchUserIdentity(std::string_view accessToken,
                                                                                std::string_view sub) const {
  std::string_view token = TrimSpace(accessToken);
  std::string_view s = TrimSpace(sub);
  // Either one is enough to identify the user, so only the lack of both is refused, before a
  // request is made.
  if (token.empty() && s.empty()) {
    return tl::unexpected(std::string("ruzivar get_user_id: empty access token and sub"));
  }
  Map body = jsonv::Object::Map();
  if (!s.empty()) body.set("sub", std::string(s));
  VORN_TRY_ASSIGN(const Map answer, Post("/chat_svr/get_user_id", body, token, std::nullopt, ""));
  // Takes the whole answer, not just `data`, since the id may stand at either level.
  return RuzivarUserIdentityFromResponse(&answer);
}

}  // namespace terminal
