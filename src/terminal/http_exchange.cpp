/*
 * Carries out one HTTP exchange with libcurl and hands the body on piece by piece. Exchange checks
 * the header values, sets up a handle of its own for the call, and turns libcurl's result into a
 * status or an error. During the transfer libcurl calls CheckHead for the head and Deliver for the
 * body, and both work on the one Sink that lives on Exchange's stack. Fetch builds on Exchange to
 * collect a capped body, which DecodeObject can then turn into a JSON object.
 */
#include "terminal/http_exchange.h"

#include <memory>

#include "codes/try.h"
#include "jsonv/json.h"
#include "platform/answer_framing.h"
#include "platform/curl_tls.h"
#include "platform/libcurl.h"
#include "text/untrusted.h"

namespace terminal::detail {
namespace {

struct Sink {
  const platform::CurlApi* cx;
  CURL* easy;
  const BodySink* sink;
  // Tells a stop asked for by the body sink from a real write error, as libcurl reports
  // CURLE_WRITE_ERROR for both.
  bool stopped = false;
  platform::AnswerFraming framing;
};

// An ill-framed head ends the exchange before any of its body is delivered.
size_t CheckHead(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  // Returning 0 makes libcurl give up with a write error. `stopped` stays false, so Exchange
  // reports the framing error instead of a success.
  return s->framing.Take(std::string_view(data, size * n)) ? size * n : 0;
}

size_t Deliver(char* data, size_t size, size_t n, void* user) {
  auto* s = static_cast<Sink*>(user);
  const size_t len = size * n;
  long status = 0;
  // The head has arrived before any body piece, so the status is already known here.
  s->cx->easy_getinfo(s->easy, CURLINFO_RESPONSE_CODE, &status);
  if (!(*s->sink)(static_cast<int>(status), std::string_view(data, len))) {
    s->stopped = true;
    return 0;  // libcurl ends the exchange
  }
  return len;
}

}  // namespace

tl::expected<int, ExchangeError> Exchange(const Request& req, const BodySink& sink) {
  // A value from the configuration or the server must not split the request.
  for (const auto& [name, value] : req.headers) {
    // The message names the header but leaves out its value, which may be the access token.
    if (!text::IsHeaderValueSafe(value)) return tl::unexpected(ExchangeError{"invalid header field value for \"" + name + "\""});
  }
  auto lib = platform::Curl();
  if (!lib) return tl::unexpected(ExchangeError{lib.error()});
  const platform::CurlApi& cx = **lib;
  std::unique_ptr<CURL, decltype(cx.easy_cleanup)> easy(cx.easy_init(), cx.easy_cleanup);
  if (!easy) return tl::unexpected(ExchangeError{"curl_easy_init failed"});
  CURL* e = easy.get();

  curl_slist* list = nullptr;
  for (const auto& [name, value] : req.headers) {
    // "Name:" would tell libcurl to drop the header; "Name;" sends it empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // libcurl copies the string, so `line` may go out of scope after each pass.
    list = cx.slist_append(list, line.c_str());
  }
  // libcurl adds "Expect: 100-continue" to larger bodies; a plain request is wanted.
  list = cx.slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, decltype(cx.slist_free_all)> headers(list, cx.slist_free_all);

  Sink s{&cx, e, &sink, false, {}};
  char errbuf[CURL_ERROR_SIZE] = {0};
  cx.easy_setopt(e, CURLOPT_URL, req.url.c_str());
  cx.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  if (req.body) {
    cx.easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl keeps this pointer without copying the data, so the body in `req` must stay
    // unchanged until easy_perform returns. The explicit size lets a file with zero bytes through
    // whole; without it libcurl would measure the body with strlen.
    cx.easy_setopt(e, CURLOPT_POSTFIELDS, req.body->data());
    cx.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
  }
  // POST with a body and GET without one are what libcurl sends by itself, so only other
  // combinations need the method named.
  if (req.method != (req.body ? "POST" : "GET")) cx.easy_setopt(e, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  cx.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  cx.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Deliver);
  cx.easy_setopt(e, CURLOPT_WRITEDATA, &s);
  cx.easy_setopt(e, CURLOPT_HEADERFUNCTION, &CheckHead);
  cx.easy_setopt(e, CURLOPT_HEADERDATA, &s);
  cx.easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps libcurl from using signals for time-outs, which would be unsuitable in a program with
  // several threads.
  cx.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  platform::ApplyTlsVerification(cx, e);
  cx.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (req.timeout.count() > 0) cx.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));

  const CURLcode rc = cx.easy_perform(e);
  long status = 0;
  cx.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A stop by the body sink counts as success and gives the status, just like a body read to its
  // end.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && s.stopped)) return static_cast<int>(status);
  if (!s.framing.error().empty()) return tl::unexpected(ExchangeError{s.framing.error(), static_cast<int>(status)});
  // The buffer holds the more detailed text but can be empty, and then the general text for the
  // code is used.
  std::string text = errbuf[0] != '\0' ? errbuf : cx.easy_strerror(rc);
  // Only a broken connection after the head counts as cut. A time-out keeps its status but not
  // this flag, so Fetch fails on it instead of returning the part it has.
  const bool cut = status > 0 && (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR);
  return tl::unexpected(ExchangeError{std::move(text), static_cast<int>(status), cut});
}

tl::expected<Answer, std::string> Fetch(const Request& req, size_t max_body) {
  Answer answer;
  auto done = Exchange(req, [&](int, std::string_view piece) {
    // With a cap of 10 and 8 bytes held, a piece of 5 adds 2 and ends the exchange. The body never
    // outgrows the cap, so the subtraction can't wrap.
    answer.body.append(piece.substr(0, max_body - answer.body.size()));
    return answer.body.size() < max_body;
  });
  if (done) {
    answer.status = *done;
    return answer;
  }
  // A cut body goes on to the return below with its status; other failures have no usable answer.
  if (!done.error().body_cut) return tl::unexpected(std::move(done.error().message));
  answer.status = done.error().status;
  return answer;
}

tl::expected<jsonv::Object, std::string> DecodeObject(std::string_view body) {
  auto read = jsonv::Parse(body);
  if (!read) return tl::unexpected(text::CapQuoted(read.error()));
  jsonv::Value parsed = std::move(*read);
  if (parsed.is_null()) return jsonv::Object::Map();
  if (!parsed.is_object()) {
    return tl::unexpected(std::string("cannot decode ") + jsonv::KindName(parsed) + " into an object");
  }
  return parsed.as_object();
}

}  // namespace terminal::detail
