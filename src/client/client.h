#pragma once
// The platform client: every command's way to the platform's HTTP API.
//
//   client::Client c(settings, tokens);
//   auto ctx = client::WithModule({}, "data");
//   auto r = c.Do(ctx, "GET", "/api/data/list", {client::WithQuery(q), client::WithDomain(),
//                                                client::WithIdempotent(true)});
//   if (!r) return r.error();            // always a codes::CliError
//   jsonv::Value data;
//   r->UnmarshalData(data);
//
// Each call joins the base URL and the path, adds the client-app, token and
// domain headers, reads the whole answer, decodes the answer envelope (code,
// msg, data, time), maps every failure to a CLI error, retries idempotent calls
// after network-class failures, writes the --debug trace and hands a token the
// platform rotates to the token source.
#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "client/response.h"
#include "client/text.h"
#include "client/transport.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {

// What the client reads from the configuration at every attempt (a command
// may change the current project, region or language in memory).
struct Session {
  std::string client_app;       // X-Client-App, sent even when empty
  std::string lang;             // "zh" picks message_i18n before message
  std::string current_project;  // domain project
  std::string zone_code;        // zone of the current region (already resolved)
};

// The stored login token, as the client sees it.
class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // The stored access token; empty when none is stored or it cannot be read.
  virtual std::string AccessToken() = 0;
  // The platform sent a new access token: keep it (with the current refresh
  // token) until the process ends. `expires_at` is an RFC 3339 text. Failures
  // are the source's own business; the client ignores them.
  virtual void OnRotated(const std::string& access_token, const std::string& expires_at) = 0;
};

// Waits `d` unless `stop` is requested first; returns false when stopped.
using Sleeper = std::function<bool(std::chrono::milliseconds d, std::stop_token stop)>;

struct Settings {
  // base_url of the configuration; trailing "/" are removed when the client is made.
  std::string base_url;
  // Called at every attempt; an empty function gives an empty session.
  std::function<Session()> session;
  // --debug: one trace line per request and per outcome on `debug_stream`
  // (standard error when null).
  bool debug = false;
  std::ostream* debug_stream = nullptr;
  // Waits between retries; the default is platform::WaitFor. Tests inject their own.
  Sleeper sleeper;
};

// Per-call context: the module word that chooses the fallback error row, and
// the caller's stop token (a stop ends a running attempt and any wait).
struct Context {
  std::string module;
  std::stop_token stop;
};
Context WithModule(Context ctx, std::string module);

// The most an answer may bring: its bytes (at most kMaxAnswerBytes; a longer
// one fails as "answer body exceeds the limit of <n> MiB") and the JSON values
// it holds (at most jsonv::kMaxValues; more fail its decoding as "too many
// values: more than <n> in one JSON text"). With `record_values`, the
// elements of the list that a list sink takes while the answer is read hold
// at most that many values each and count apart from `values` (see
// jsonv::ParseOptions::max_element_values); an answer read whole again is
// bounded by `values` alone.
struct AnswerBounds {
  size_t bytes = kMaxAnswerBytes;
  size_t values = jsonv::kMaxValues;
  size_t record_values = 0;
};

// Whether an error's text reports an answer refused by those bounds (its
// bytes or its values past them), rather than one that failed otherwise.
bool IsAnswerPastBounds(std::string_view error);

// The settings of one call; options change them in the order given.
struct Request {
  std::optional<jsonv::Value> body;
  Query query;
  bool with_domain = false;
  std::chrono::milliseconds timeout{30000};  // per attempt; 0 or less: no limit
  // Retried after network-class failures; a call that is not idempotent is
  // sent once, on a connection of its own.
  bool idempotent = false;
  std::string domain_project;
  std::string domain_zone;
  // Shared with the option that made it: options are copied, bodies may be
  // large.
  std::shared_ptr<const RawBody> raw_body;
  std::string raw_content_type;
  bool skip_code_check = false;
  // Takes the elements of one list of the answer as they are decoded (see
  // jsonv::ListSink); owned by the caller.
  jsonv::ListSink* list_sink = nullptr;
  AnswerBounds answer_bounds;
};
using Option = std::function<void(Request&)>;

Option WithBody(jsonv::Value v);
// An in-memory body sent unchanged with its length; takes precedence over WithBody.
Option WithRawBody(std::string content_type, std::string body);
// A streamed body: with a length it is sent with that Content-Length, without
// one in chunked transfer coding. A stream is read once, so a call with a
// streamed body is never retried once the stream has been read from.
Option WithRawBody(std::string content_type, BodyReader reader, std::optional<int64_t> length = std::nullopt);
Option WithQuery(Query values);
Option WithDomain();
Option WithDomainProject(std::string code);  // only with WithDomain(); empty keeps the current one
Option WithDomainZone(std::string zone);     // only with WithDomain(); empty keeps the current one
Option WithTimeout(std::chrono::milliseconds d);
Option WithIdempotent(bool b);
Option WithSkipCodeCheck();
Option WithListSink(jsonv::ListSink* sink);
Option WithMaxAnswerBytes(size_t bytes);
Option WithAnswerBounds(AnswerBounds bounds);

class Client {
 public:
  // Never fails; curl is set up on the first request.
  Client(Settings settings, std::shared_ptr<TokenSource> tokens);

  // One server call (up to two retries for idempotent calls). The error is
  // always a CLI error.
  tl::expected<Response, codes::CliError> Do(const Context& ctx, std::string_view method, std::string_view path,
                                             const std::vector<Option>& options = {});

  // For requests the caller sends itself on HTTPClient() (the web download):
  // X-Domain-Code (current project, when set), X-Domain-Type "21", X-Zone
  // (when set), X-Client-App and X-Access-Token (when stored). No projectId.
  void InjectDomainHeaders(Headers& headers);
  const std::string& BaseURL() const { return base_url_; }
  // The shared connection pool. Redirects leave the base URL's origin never.
  Transport& HTTPClient() { return *transport_; }

  bool debug() const { return settings_.debug; }

 private:
  tl::expected<Response, codes::CliError> DoOnce(const Context& ctx, std::string_view method, const std::string& url,
                                                 Request& req, bool& stream_used);
  void SetHeader(Headers& h, std::string_view name, std::string value);
  void InjectHeaders(Headers& h, const Request& req, const Session& s);
  void RefreshToken(const Response& resp);
  Session CurrentSession() const;
  // One --debug line on the debug stream, made safe to show (see Trace in client.cpp).
  void Trace(const std::string& line) const;

  Settings settings_;
  std::shared_ptr<TokenSource> tokens_;
  std::string base_url_;
  std::unique_ptr<Transport> transport_;
};

// The expiry given to a rotated token that comes without one: now plus two
// hours, local time to the second with its offset ("Z" for UTC).
std::string DefaultRotatedExpiry(std::chrono::system_clock::time_point now);

}  // namespace client
