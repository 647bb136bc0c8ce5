/*
 * Runs shell commands in one daemon session that all callers of a client share. RunCommand takes
 * the session id from EnsureSession, which on first use creates a session and prepares it, and
 * then has RunOnSession post the command and fold the streamed answer into text. A run that finds
 * its session gone says so with a marker in its message, on which RunCommand forgets the id and
 * starts over. The mutex covers the id and the opening of a session, but not the callers' own
 * runs.
 */
#include "terminal/execd.h"

#include "client/text.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "terminal/container.h"
#include "terminal/ndjson_fold.h"
#include "terminal/ruzivar_client.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace terminal {
namespace {

constexpr size_t kErrorBodyBytes = 400;
// Links two methods: RunOnSession puts it at the head of its 404 message, and RunCommand searches
// the message for it to decide on another attempt. Changing the text on one side alone would end
// the replacement of lost sessions.
constexpr std::string_view kSessionLost = "[SESSION_NOT_FOUND]";

std::string JSONBody(jsonv::Object o) {
  o.set_record(false);  // keys in sorted order
  return jsonv::Write(jsonv::Value(std::move(o)));
}

}  // namespace

ExecdClient::ExecdClient(std::string base_url, std::string token)
    : base_url_(std::move(base_url)), token_(std::move(token)) {}

std::unique_ptr<ExecdClient> NewExecdClient(std::string_view base_url, std::string_view token) {
  std::string_view url = text::TrimSpace(base_url);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::make_unique<ExecdClient>(std::string(url), std::string(text::TrimSpace(token)));
}

detail::HeaderList ExecdClient::Headers() const {
  detail::HeaderList h;
  if (!token_.empty()) h.emplace_back("X-EXECD-ACCESS-TOKEN", token_);
  return h;
}

tl::expected<detail::Request, std::string> ExecdClient::NewRequest(std::string method, std::string_view path) const {
  VORN_TRY(CheckExecdURL(base_url_));
  detail::Request req;
  req.method = std::move(method);
  req.url = base_url_ + std::string(path);
  req.headers = Headers();
  return req;
}

tl::expected<std::string, RunFailure> ExecdClient::RunCommand(std::string_view command, std::string_view cwd,
                                                              std::chrono::milliseconds timeout) {
  // Headers() leaves the token header out when there is no token, so a blank one is refused here,
  // before a session is opened.
  if (text::TrimSpace(base_url_).empty() || text::TrimSpace(token_).empty()) {
    return tl::unexpected(RunFailure{"execd url/token empty", ""});
  }
  if (cwd.empty()) cwd = "/work";
  if (timeout.count() <= 0) timeout = kDefaultRunTimeout;
  RunFailure last;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto id = EnsureSession(cwd);
    // A session that can't be opened ends the call at once; the three attempts are for lost
    // sessions alone.
    if (!id) return tl::unexpected(RunFailure{std::move(id.error()), ""});
    auto out = RunOnSession(*id, command, cwd, timeout);
    if (out) return out;
    last = std::move(out.error());
    // Other failures, such as a broken stream, can come after the command has begun, and running
    // it again could repeat its effects. Those go back to the caller after one run.
    if (last.message.find(kSessionLost) == std::string::npos) break;
    // Taken only now because EnsureSession locks the same mutex, which is not recursive. The lock
    // ends with this pass of the loop, before the next pass calls EnsureSession again.
    std::lock_guard lock(mu_);
    session_id_.clear();
  }
  return tl::unexpected(std::move(last));
}

tl::expected<std::string, std::string> ExecdClient::EnsureSession(std::string_view cwd) {
  // Held through creation and preparation, so concurrent callers share one session.
  std::lock_guard lock(mu_);
  if (!session_id_.empty()) return session_id_;
  VORN_TRY_ASSIGN(auto id, CreateSession("/"));
  // Preparing is best effort: the session is used whatever this gave.
  (void)RunOnSession(id, kBootstrapCommand, cwd, kBootstrapTimeout);
  // Stored only after the preparation, so no other caller sees an id whose session is still being
  // prepared. When creation fails the member stays empty and the next call tries afresh.
  session_id_ = id;
  return id;
}

tl::expected<std::string, std::string> ExecdClient::CreateSession(std::string_view cwd) {
  VORN_TRY_ASSIGN(detail::Request req, NewRequest("POST", "/session"));
  req.headers.emplace_back("Content-Type", "application/json");
  jsonv::Object body = jsonv::Object::Map();
  body.set("cwd", std::string(cwd));
  req.body = JSONBody(std::move(body));
  auto answer = detail::Fetch(req, kMaxExecdAnswerBytes);
  if (!answer) return tl::unexpected("execd POST /session: " + answer.error());
  // Any other status is a failure, with the first 400 bytes of the body as its explanation.
  if (answer->status != 200 && answer->status != 201) {
    return tl::unexpected("execd POST /session HTTP " + std::to_string(answer->status) + ": " +
                          answer->body.substr(0, kErrorBodyBytes));
  }
  auto decoded = detail::DecodeObject(answer->body);
  if (!decoded) return tl::unexpected("execd POST /session: invalid JSON: " + decoded.error());
  // Takes `session_id`, or `id` when that gives no text. An answer of JSON null decodes to an
  // empty object and so ends in the "missing session_id" error below.
  std::string id = FirstNonEmpty({AnyString(decoded->find("session_id")), AnyString(decoded->find("id"))});
  if (id.empty()) return tl::unexpected(std::string("execd POST /session: missing session_id"));
  return id;
}

tl::expected<std::string, RunFailure> ExecdClient::RunOnSession(const std::string& session_id,
                                                                std::string_view command, std::string_view cwd,
                                                                std::chrono::milliseconds timeout) {
  // The id is text chosen by the daemon, so it is escaped to stay a single segment of the path.
  auto req = NewRequest("POST", "/session/" + client::PathSegmentEscape(session_id) + "/run");
  if (!req) return tl::unexpected(RunFailure{std::move(req.error()), ""});
  req->headers.emplace_back("Content-Type", "application/json");
  jsonv::Object body = jsonv::Object::Map();
  body.set("command", std::string(command));
  body.set("cwd", std::string(cwd));
  // The daemon gets the time-out in milliseconds: a 30 s run sends 30000, and the exchange itself
  // is given 45000 with the slack added below.
  body.set("timeout", static_cast<int64_t>(timeout.count()));
  req->body = JSONBody(std::move(body));
  // The whole exchange, reading the stream included.
  req->timeout = timeout + kRunDeadlineSlack;

  NDJSONFold fold;
  std::string stream_error;
  std::string error_body;
  // The status picks the use of each piece: a 200 body goes through the fold, a 404 body is not
  // needed, and any other body is collected as error text. Returning false ends the exchange
  // without making it a failure, so a fold error has to be carried out in `stream_error`.
  auto done = detail::Exchange(*req, [&](int status, std::string_view piece) {
    if (status == 200) {
      auto fed = fold.Feed(piece);
      if (!fed) stream_error = std::move(fed.error());
      return fed.has_value();
    }
    if (status == 404) return false;
    // The collected text never exceeds the cap, so the subtraction can't wrap below zero.
    error_body.append(piece.substr(0, kMaxExecdAnswerBytes - error_body.size()));
    return error_body.size() < kMaxExecdAnswerBytes;
  });
  // A failed exchange may still know its status; 0 means that no answer head came at all.
  const int status = done ? *done : done.error().status;
  if (status == 0) return tl::unexpected(RunFailure{"execd run: " + done.error().message, ""});
  if (status == 200) {
    // A fold error comes first, then a transport error. Finish runs only when there is neither,
    // because after a break the pending line may be half an event and must not be folded as if it
    // were whole.
    if (stream_error.empty() && !done) stream_error = done.error().message;
    if (stream_error.empty()) {
      if (auto last = fold.Finish(); !last) stream_error = std::move(last.error());
    }
    // The lines folded before the failure go along, so the caller can still show what the command
    // printed.
    if (!stream_error.empty()) return tl::unexpected(RunFailure{"execd run stream: " + stream_error, fold.TakeOutput()});
    return fold.TakeOutput();
  }
  if (status == 404) {
    return tl::unexpected(RunFailure{std::string(kSessionLost) + " execd session " +
                                         text::Quote(text::CapQuoted(session_id)) +
                                         " not found",
                                     ""});
  }
  return tl::unexpected(
      RunFailure{"execd run HTTP " + std::to_string(status) + ": " + error_body.substr(0, kErrorBodyBytes), ""});
}

}  // namespace terminal
