/*
 * Sends signed requests to the object store and repeats those worth repeating. NewTosClient checks
 * the options and builds the client; PutFile goes through PerformMain, which guards the shared
 * connection, into Perform, where signing, sending, judging the answer and waiting happen. Perform
 * takes its connection as an argument and does not lock it, so a caller must not share one between
 * threads.
 */
#include "transfer/tos_client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "client/body_file.h"
#include "client/text.h"
#include "codes/try.h"
#include "output/width.h"
#include "platform/libcurl.h"
#include "platform/wait.h"
#include "text/untrusted.h"
#include "transfer/source_file.h"

namespace transfer {

tl::expected<std::unique_ptr<ObjectStore>, std::string> NewTosClient(const StoreOptions& opts) {
  VORN_TRY_ASSIGN(auto ep, tos::ParseEndpoint(opts.endpoint));
  // These go into request headers: a line break would end the header early.
  const std::pair<const char*, const std::string*> header_values[] = {
      {"access key id", &opts.credentials.access_key_id},
      {"security token", &opts.credentials.security_token},
      {"region", &opts.region},
  };
  for (const auto& [what, value] : header_values) {
    if (!text::IsHeaderValueSafe(*value)) {
      return tl::unexpected(std::string("the ") + what + " holds control characters");
    }
  }
  if (opts.region.empty()) return tl::unexpected(std::string("no region given"));
  if (opts.credentials.access_key_id.empty() || opts.credentials.secret_access_key.empty()) {
    return tl::unexpected(std::string("no access key given"));
  }
  // libcurl has to be usable before a client exists; if it is not, the error is returned here and
  // not at the first request.
  VORN_TRY(platform::Curl());
  return std::make_unique<tos::TosClient>(opts, std::move(ep));
}

namespace tos {
namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time cannot distort it.
std::string Elapsed(Clock::time_point start) { return client::FormatDuration(Clock::now() - start); }

// Text of the store's answer, fit for one line of an error.
std::string Clean(std::string_view s) { return text::SanitizeText(text::CapQuoted(s, 1024), text::Keep::Line); }

}  // namespace

// Status 0 marks a failure without an HTTP answer, which IsRefusal therefore does not count as a
// refusal.
StoreError LocalError(const std::string& text) { return StoreError{0, "", "tos: " + text}; }

// Code and Message are added when the body is a JSON object that has them, as in "tos: HTTP 404
// NoSuchKey: no such key". An HTML page from a proxy leaves just "tos: HTTP 502".
StoreError AnswerError(const Answer& answer) {
  StoreError e;
  e.status = answer.status;
  std::string message;
  nlohmann::json j = nlohmann::json::parse(answer.body, nullptr, false);
  if (j.is_object()) {
    if (auto it = j.find("Code"); it != j.end() && it->is_string()) e.code = Clean(it->get<std::string>());
    if (auto it = j.find("Message"); it != j.end() && it->is_string()) message = Clean(it->get<std::string>());
  }
  e.message = "tos: HTTP " + std::to_string(answer.status);
  if (!e.code.empty()) e.message += " " + e.code;
  if (!message.empty()) e.message += ": " + message;
  return e;
}

// 404 is a refusal; 429 is not, because Perform treats it as temporary, like the 5xx answers.
bool IsRefusal(const StoreError& e) { return e.status >= 400 && e.status < 500 && e.status != 429; }

TosClient::TosClient(StoreOptions opts, Endpoint ep) : opts_(std::move(opts)), ep_(std::move(ep)) {
  // Filling in the sleeper and the clock lets Perform call both without checking.
  if (!opts_.sleeper) opts_.sleeper = [](std::chrono::milliseconds d) { platform::WaitFor(d, {}); };
  if (!opts_.clock) opts_.clock = [] { return std::chrono::system_clock::now(); };
  if (opts_.max_retries < 0) opts_.max_retries = 0;
}

void TosClient::Debug(const std::string& line) {
  if (!opts_.debug) return;
  // Keeps lines from several threads from reaching the sink at the same time.
  std::lock_guard lock(debug_mu_);
  opts_.debug(text::SanitizeText(line, text::Keep::Line));
}

tl::expected<Answer, StoreError> TosClient::Perform(Connection& conn, const Call& call) {
  if (!ValidBucketName(call.bucket)) {
    return tl::unexpected(LocalError("invalid bucket name \"" + Clean(call.bucket) + "\""));
  }
  const Location loc = ObjectLocation(ep_, call.bucket, call.key);
  const std::string url = loc.Url(CanonicalQuery(call.query));
  const bool file_body = call.body != nullptr && call.body->from_file();
  // A file body is sent with a fixed marker instead of its hash, which spares reading the whole
  // file once more before sending. A body in memory is hashed, once for all attempts.
  const std::string payload_hash =
      file_body ? std::string(kUnsignedPayload) : Sha256Hex(call.body != nullptr ? call.body->data : "");
  const StoreCredentials& cred = opts_.credentials;

  for (int attempt = 0;; ++attempt) {
    // Signed anew for each attempt, because the signature covers the time and a wait would make
    // the old one stale.
    SignInput in{call.method, loc.path, call.query, {}, payload_hash, SignTime(opts_.clock()), opts_.region};
    in.headers.emplace_back("Host", loc.host);
    if (!call.content_type.empty()) in.headers.emplace_back("Content-Type", call.content_type);
    in.headers.emplace_back("X-Tos-Content-Sha256", payload_hash);
    in.headers.emplace_back("X-Tos-Date", in.date_time);
    if (!cred.security_token.empty()) in.headers.emplace_back("X-Tos-Security-Token", cred.security_token);

    // Copies the headers signed so far; Authorization is added to the copy only, since a signature
    // cannot cover itself. A header that must be signed has to be in `in` before this line.
    Exchange ex{call.method, url, in.headers, call.body, !call.idempotent, nullptr};
    ex.headers.emplace_back("Authorization", Authorization(cred.access_key_id, cred.secret_access_key, in));
    int64_t counted = 0;  // of this attempt, as the caller was told
    if (call.on_sent) {
      ex.on_sent = [&](int64_t delta) {
        counted += delta;
        call.on_sent(delta);
      };
    }
    Debug("[debug] tos request " + call.method + " " + url);
    const auto start = Clock::now();
    auto got = conn.Send(ex);
    StoreError error;
    bool again = false;
    if (got) {
      Debug("[debug] tos response " + std::to_string(got->status) + " (elapsed=" + Elapsed(start) + ")");
      if (got->status >= 200 && got->status < 300) return std::move(*got);
      error = AnswerError(*got);
      again = got->status >= 500 || got->status == 429;
    } else {
      Debug("[debug] tos network error: " + got.error().message + " (elapsed=" + Elapsed(start) + ")");
      error = LocalError(call.what + ": " + got.error().message);
      // Without an answer the request may still have been carried out, so only an idempotent call
      // is sent again.
      again = got.error().retryable && call.idempotent;
    }
    // Takes back the bytes of the failed attempt: after reports adding up to 3000 the caller gets
    // -3000, and its total is right when the next attempt starts from zero.
    if (counted != 0) call.on_sent(-counted);
    // max_retries counts the repeats, so 3 allows four attempts.
    if (!again || attempt >= opts_.max_retries) return tl::unexpected(std::move(error));
    // Doubles from 500 ms and stops growing at the seventh wait: 500, 1000, 2000, up to 500 << 6 =
    // 32000 ms.
    const std::chrono::milliseconds wait(500 << std::min(attempt, 6));
    Debug("[debug] tos retry " + std::to_string(attempt + 1) + " of " + std::to_string(opts_.max_retries) +
          " after " + client::FormatDuration(wait));
    opts_.sleeper(wait);
  }
}

tl::expected<Answer, StoreError> TosClient::PerformMain(const Call& call) {
  // Held through all attempts and the waits between them, so calls on main_ queue behind one that
  // is retrying.
  std::lock_guard lock(main_mu_);
  return Perform(main_, call);
}

tl::expected<void, StoreError> TosClient::PutFile(const std::string& bucket, const std::string& key,
                                                  const std::string& path) {
  auto src = SourceFile::Open(path);
  if (!src) return tl::unexpected(LocalError(src.error()));
  // The body borrows the descriptor, so `src` must outlive the call. The length is the size at the
  // open; bytes appended later are not sent.
  Body body{{}, src->fd(), 0, src->size()};
  Call call{"put object", "PUT", bucket, key, {}, "", &body, true, nullptr};
  auto put = PerformMain(call);
  // A file that changed meanwhile fails as such, whatever the store did.
  if (src->Changed()) return tl::unexpected(LocalError(client::SourceChangedText(path)));
  VORN_TRY(put);
  return {};
}

}  // namespace tos
}  // namespace transfer
