#pragma once
// The client of the AI-assistant service: opens, reports on and closes the
// project's online container workspace and tells the numeric assistant user
// id of a platform user.
//
//   auto rc = terminal::NewRuzivarClient(&cfg);
//   auto list = rc.ListResources(access_token, user_id, project, zone);
//   if (!list) ... list.error() is a plain message naming the path ...
//
// It shares nothing with the platform client: its own libcurl exchange (a
// proxy named by the environment is used; 120 s per request; answers read up
// to 4 MiB), its own answer envelope (`ret`, `msg`, `data`), no retries, no
// debug lines and no token rotation. Failures are plain messages that the
// callers turn into CLI errors of their own.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace config {
struct Config;
}

namespace terminal {

// Sent as X-Client-App when the configuration names no client app.
inline constexpr std::string_view kDefaultClientApp = "vorn-cloud-cli";
// The most of an answer body that is read.
inline constexpr size_t kMaxRuzivarAnswerBytes = size_t{4} << 20;
// How much of a failing answer's body goes into the error text.
inline constexpr size_t kRuzivarErrorBodyBytes = 400;

// One container resource size.
struct ResourceOption {
  std::string ID;          // id
  std::string ModelValue;  // model_value
  std::string Label;       // label (left out when empty)
  std::string Value;       // value (left out when empty)

  bool operator==(const ResourceOption&) const = default;
};
// {"id":..,"model_value":..[,"label":..][,"value":..]} as a record.
jsonv::Value ResourceOptionToJSON(const ResourceOption& r);

// What a start answer tells.
struct WorkspaceCreds {
  std::string URL;  // exec-daemon base URL, trimmed, without trailing "/"
  std::string Token;
  std::string TaskID;
  std::string WorkspaceID;
  std::string Status;
  jsonv::Object Raw = jsonv::Object::Map();  // the whole `data` object
};

struct RuzivarUserIdentity {
  std::string UserID;  // decimal digits
  std::string ThirdUserID;
  std::string ThirdUserName;
};

// The start answer's credentials together with the outcome of the close.
struct CloseRunningResult {
  WorkspaceCreds creds;
  std::optional<std::string> error;  // the close request's error, if any
};

using Map = jsonv::Object;

class RuzivarClient {
 public:
  std::string BaseURL;
  std::string ClientApp;
  std::chrono::milliseconds Timeout{120000};  // whole exchange, per request

  tl::expected<std::vector<ResourceOption>, std::string> ListResources(std::string_view accessToken,
                                                                       std::string_view userID,
                                                                       std::string_view projectID,
                                                                       std::string_view zone) const;
  tl::expected<WorkspaceCreds, std::string> StartWorkspace(std::string_view accessToken, std::string_view userID,
                                                           std::string_view projectID, std::string_view zone,
                                                           std::string_view resourceID) const;
  tl::expected<void, std::string> CloseWorkspace(std::string_view accessToken, std::string_view userID,
                                                 std::string_view taskID, std::string_view workspaceID,
                                                 std::string_view zone) const;
  // The `data` object; an empty map when `data` is absent or not an object.
  tl::expected<Map, std::string> WorkspaceStatus(std::string_view accessToken, std::string_view userID,
                                                 std::string_view taskID) const;
  // Start (to learn the ids of the running workspace), then close. A start
  // failure is the unexpected value; a close failure (or missing ids) is the
  // result's `error`.
  tl::expected<CloseRunningResult, std::string> CloseRunningWorkspace(std::string_view accessToken,
                                                                      std::string_view userID,
                                                                      std::string_view projectID,
                                                                      std::string_view zone) const;
  // POST /chat_svr/get_user_id with {sub}, common headers only.
  tl::expected<RuzivarUserIdentity, std::string> FetchUserIdentity(std::string_view accessToken,
                                                                   std::string_view sub) const;

  // One exchange: the answer map when `ret` marks success. `userID` set adds
  // the ruzivar-user-id header (also when empty); a non-blank zone adds x-zone.
  tl::expected<Map, std::string> Post(std::string_view path, const Map& body, std::string_view accessToken,
                                      const std::optional<std::string_view>& userID,
                                      std::string_view zone) const;
};

// client_app trimmed (kDefaultClientApp when empty or no configuration) and
// the effective assistant base URL of the configuration.
RuzivarClient NewRuzivarClient(const config::Config* cfg);

// The user identity through a client from NewRuzivarClient(cfg).
tl::expected<RuzivarUserIdentity, std::string> FetchRuzivarUserIdentity(const config::Config* cfg,
                                                                        std::string_view accessToken,
                                                                        std::string_view sub);

// Value conversions for answer members.
// none: ""; text: trimmed; whole number: no decimals; other number: shortest
// form; anything else: its default text form, trimmed.
std::string AnyString(const jsonv::Value* v);
inline std::string AnyString(const jsonv::Value& v) { return AnyString(&v); }
// The first value that is non-empty after trimming, trimmed.
std::string FirstNonEmpty(std::initializer_list<std::string_view> values);
// A positive whole number, or a text of ASCII digits alone; else "".
std::string RuzivarNumericID(const jsonv::Value* v);
// Whether `ret` marks success (0, "0" or ""; missing or null never).
bool RuzivarRetOK(const jsonv::Value* ret);
// The identity of a get_user_id answer (null: the answer was JSON null).
tl::expected<RuzivarUserIdentity, std::string> RuzivarUserIdentityFromResponse(const Map* answer);
// The credentials of a start answer's `data` object.
WorkspaceCreds CredsFromStartData(const Map& data);

}  // namespace terminal
