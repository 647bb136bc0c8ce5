/*
 * Sends calls to the platform's HTTP API and turns each outcome into a decoded answer or a CLI
 * error. Do applies the options, builds the URL and runs the retry loop, while DoOnce makes a
 * single attempt: it builds the headers and body, sends them, decodes the envelope and then judges
 * the HTTP status and the API code in that order. Session and token are read again for each
 * attempt, so a retry uses a token rotated in the meantime.
 */
#include "client/client.h"

#include <ctime>
#include <iostream>
#include <limits>

#include "codes/names.h"
#include "jsonv/json.h"
#include "output/width.h"
#include "platform/host_port.h"
#include "platform/wait.h"
#include "text/untrusted.h"
#include "timefmt/timefmt.h"

namespace client {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBaseURLUnset = "base_url is not set: vorn config set base_url https://<your platform>";

jsonv::Value HTTPDetails(int status, int64_t code, const std::string& msg) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("http_status", jsonv::Value(status));
  o.set("api_code", jsonv::Value(static_cast<long long>(code)));
  o.set("api_msg", jsonv::Value(msg));
  return jsonv::Value(std::move(o));
}

jsonv::Value APIDetails(int64_t code, const std::string& msg) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("api_code", jsonv::Value(static_cast<long long>(code)));
  o.set("api_msg", jsonv::Value(msg));
  return jsonv::Value(std::move(o));
}

codes::CliError SystemError(const std::string& text) {
  return codes::New(codes::kSystemError, codes::ErrorDetail(text));
}

// API codes are 64 bits wide. A plain cast could turn 4294967296 into 0, so values out of range
// stop at the nearest limit; the error details still carry the full code.
int ClampInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

// Relies on the exact wording of the errors, whose prefixes DoOnce writes, so a change of text
// there must be made here too. It searches inside the text because "parse response: " stands in
// front.
bool IsAnswerPastBounds(std::string_view error) {
  return error.find("read response body: answer body exceeds the limit of ") != std::string_view::npos ||
         error.find("unmarshal response JSON: too many values: more than ") != std::string_view::npos;
}

std::string DefaultRotatedExpiry(std::chrono::system_clock::time_point now) {
  return timefmt::FormatLocal(std::chrono::system_clock::to_time_t(now + std::chrono::hours(2)));
}

Client::Client(Settings settings, std::shared_ptr<TokenSource> tokens)
    : settings_(std::move(settings)), tokens_(std::move(tokens)) {
  // The trimmed copy must be ready before the transport is made from it. Do joins base and path
  // without adding a slash, so a path has to begin with one.
  base_url_ = settings_.base_url;
  while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
  transport_ = std::make_unique<Transport>(base_url_);
  // With a default in place, Do can call the sleeper without checking it.
  if (!settings_.sleeper) settings_.sleeper = platform::WaitFor;
}

Session Client::CurrentSession() const { return settings_.session ? settings_.session() : Session{}; }

// Trace lines quote the server's answers and the configured URL: each is
// cleaned into one line, with any password in a URL masked.
void Client::Trace(const std::string& line) const {
  std::ostream& out = settings_.debug_stream ? *settings_.debug_stream : std::cerr;
  out << text::SanitizeText(text::MaskURLUserInfo(line), text::Keep::Line) << "\n";
}

// Removes every header that FindHeader matches to the name, then appends the new one, so one value
// is left. Each header is tested as a list of its own, which keeps the matching rule the same as
// in lookups.
void Client::SetHeader(Headers& h, std::string_view name, std::string value) {
  for (auto it = h.begin(); it != h.end();) {
    if (FindHeader(Headers{*it}, name) != nullptr) {
      it = h.erase(it);
    } else {
      ++it;
    }
  }
  h.emplace_back(std::string(name), std::move(value));
}

// A project or zone given with the request wins over the session's, and one that is empty in both
// places sends no header. Without with_domain only the client app and the token are added.
void Client::InjectHeaders(Headers& h, const Request& req, const Session& s) {
  SetHeader(h, "X-Client-App", s.client_app);
  if (tokens_) {
    std::string token = tokens_->AccessToken();
    if (!token.empty()) SetHeader(h, "X-Access-Token", token);
  }
  if (!req.with_domain) return;
  const std::string& project = req.domain_project.empty() ? s.current_project : req.domain_project;
  if (!project.empty()) {
    SetHeader(h, "X-Domain-Code", project);
    SetHeader(h, "projectId", project);
  }
  SetHeader(h, "X-Domain-Type", "21");
  const std::string& zone = req.domain_zone.empty() ? s.zone_code : req.domain_zone;
  if (!zone.empty()) SetHeader(h, "X-Zone", zone);
}

// Replaces headers the caller has already set, except where the project, zone or token is empty:
// then the caller's own header stays.
void Client::InjectDomainHeaders(Headers& h) {
  Session s = CurrentSession();
  if (!s.current_project.empty()) SetHeader(h, "X-Domain-Code", s.current_project);
  SetHeader(h, "X-Domain-Type", "21");
  if (!s.zone_code.empty()) SetHeader(h, "X-Zone", s.zone_code);
  SetHeader(h, "X-Client-App", s.client_app);
  if (tokens_) {
    std::string token = tokens_->AccessToken();
    if (!token.empty()) SetHeader(h, "X-Access-Token", token);
  }
}

// Does nothing when the answer has no token or repeats the stored one, so the source hears only of
// real changes.
void Client::RefreshToken(const Response& resp) {
  if (!tokens_) return;
  std::string token = HeaderValue(resp.RawHeaders, "X-Access-Token");
  if (token.empty() || token == tokens_->AccessToken()) return;
  std::string expiry = HeaderValue(resp.RawHeaders, "X-Token-Expires-At");
  if (expiry.empty()) expiry = DefaultRotatedExpiry(std::chrono::system_clock::now());
  tokens_->OnRotated(token, expiry);
}

tl::expected<Response, codes::CliError> Client::Do(const Context& ctx, std::string_view method, std::string_view path,
                                                   const std::vector<Option>& options) {
  Request req;
  for (const auto& opt : options) {
    if (opt) opt(req);
  }
  std::string url = base_url_ + std::string(path);
  // The question mark is added unconditionally, so a path used with query options must not contain
  // one already.
  if (!req.query.empty()) url += "?" + EncodeQuery(req.query);
  // The built-in placeholder address: asking the name server, three times,
  // would only delay the one useful answer.
  if (platform::NeverResolves(url)) {
    return tl::unexpected(codes::NewFromEntry(codes::MapHTTP(0), codes::ErrorDetail(kBaseURLUnset)));
  }
  const int max_retries = req.idempotent ? 2 : 0;
  // An idempotent call gets at most three attempts, with waits of 1000 ms and 2000 ms between
  // them.
  for (int attempt = 0;; ++attempt) {
    bool stream_used = false;
    auto r = DoOnce(ctx, method, url, req, stream_used);
    // Only exit code 8 leads to another attempt. A consumed stream rules it out as well, because
    // its bytes cannot be sent again.
    if (r || r.error().ExitCode() != 8 || attempt >= max_retries || stream_used) return r;
    // False means that a stop was requested during the wait, so the call ends here and the last
    // failure is not returned.
    if (!settings_.sleeper(std::chrono::milliseconds(1000 << attempt), ctx.stop)) {
      return tl::unexpected(SystemError("context canceled"));
    }
  }
}

tl::expected<Response, codes::CliError> Client::DoOnce(const Context& ctx, std::string_view method,
                                                       const std::string& url, Request& req, bool& stream_used) {
  const bool debug = settings_.debug;
  // Taken once per attempt, so the headers and the language of the error message come from the
  // same session.
  const Session session = CurrentSession();
  // http.body may point at this object, so it has to outlive the call to Send.
  RawBody json_body;
  HttpRequest http;
  http.method = std::string(method);
  http.url = url;
  http.stop = ctx.stop;
  http.timeout = req.timeout.count() > 0 ? req.timeout : std::chrono::milliseconds(0);
  // The one place that decides it: a call not marked idempotent is one
  // request on the wire, whatever the server does with a kept-alive
  // connection.
  http.fresh_connection = !req.idempotent;
  http.max_answer_bytes = req.answer_bounds.bytes;
  if (req.raw_body) {
    http.body = req.raw_body.get();
    // Set before sending: when it is true, Do makes no further attempt, however far this one got.
    stream_used = req.raw_body->streamed();
    if (!req.raw_content_type.empty()) http.headers.emplace_back("Content-Type", req.raw_content_type);
  } else if (req.body) {
    json_body.data = jsonv::Write(*req.body);
    http.body = &json_body;
    http.headers.emplace_back("Content-Type", "application/json");
  }
  InjectHeaders(http.headers, req, session);
  if (debug) Trace("[debug] request " + std::string(method) + " " + RedactSensitiveQuery(url));

  // A steady clock keeps the elapsed times right when the system time is changed.
  const auto start = Clock::now();
  auto elapsed = [&] { return FormatDuration(Clock::now() - start); };
  auto sent = transport_->Send(http);
  if (!sent) {
    const TransportError& te = sent.error();
    // Transport errors name the URL, which may carry the user's credentials.
    const std::string message = text::MaskURLUserInfo(te.message);
    switch (te.kind) {
      case TransportError::Kind::Create:
        return tl::unexpected(SystemError("create request: " + message));
      case TransportError::Kind::Network:
        if (debug) Trace("[debug] network error: " + message + " (elapsed=" + elapsed() + ")");
        // No HTTP status exists for a failed connection, so status 0 selects the error entry.
        return tl::unexpected(codes::NewFromEntry(codes::MapHTTP(0), codes::ErrorDetail(message)));
      case TransportError::Kind::Read: {
        std::string reason = "read response body: " + message;
        if (debug) Trace("[debug] parse error: " + reason + " (elapsed=" + elapsed() + ")");
        return tl::unexpected(SystemError("parse response: " + reason));
      }
    }
  }
  Response resp;
  resp.Status = sent->status;
  resp.RawHeaders = std::move(sent->headers);
  // The body moves into resp before decoding, so the parse error below can still quote it.
  // sent->url is left in place for the origin check.
  resp.RawBody = std::move(sent->body);
  // Decoding comes before the status check, so a body it rejects is reported as a parse failure
  // whatever the HTTP status was.
  if (auto ok = DecodeEnvelope(resp.RawBody, resp, req.list_sink, req.answer_bounds.values,
                                 req.answer_bounds.record_values); !ok) {
    std::string reason = "unmarshal response JSON: " + text::CapQuoted(ok.error()) +
                         " (body: " + text::CapQuoted(resp.RawBody) + ")";
    if (debug) Trace("[debug] parse error: " + reason + " (elapsed=" + elapsed() + ")");
    return tl::unexpected(SystemError("parse response: " + reason));
  }
  if (debug) {
    Trace("[debug] response http=" + std::to_string(resp.Status) + " code=" + std::to_string(resp.Code) +
          " msg=" + text::CapQuoted(resp.Msg) + " (elapsed=" + elapsed() + ")");
  }
  // Only the platform's own answers may hand over a token.
  if (OriginOf(sent->url) == transport_->origin()) RefreshToken(resp);

  // A rotated token has been taken by now, so one that arrives with an error answer is kept too.
  if (resp.Status < 200 || resp.Status > 299) {
    std::string msg = text::CapQuoted(ResolveMessage(resp, session.lang));
    return tl::unexpected(codes::NewFromEntry(codes::MapHTTP(resp.Status), HTTPDetails(resp.Status, resp.Code, msg)));
  }
  // With skip_code_check a non-zero code reaches the caller as a normal answer, but a status
  // outside 200 to 299 has already failed above.
  if (resp.Code == 0 || req.skip_code_check) return resp;
  std::string msg = text::CapQuoted(ResolveMessage(resp, session.lang));
  return tl::unexpected(
      codes::NewFromEntry(codes::MapAPI(ClampInt(resp.Code), ctx.module), APIDetails(resp.Code, msg)));
}

}  // namespace client
