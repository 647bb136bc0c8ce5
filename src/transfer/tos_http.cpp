/*
 * Sends one request at a time over a libcurl handle that outlives it, and gathers the answer. Send
 * keeps the state of the exchange in a Flow on its stack and gives libcurl a pointer to it; during
 * easy_perform the callbacks read the body from there and store the status, headers and answer in
 * it. Because the handle remembers its options, Send sets again whatever depends on the request.
 * Failures noted by the callbacks are reported ahead of libcurl's own, which say less.
 */
#include "transfer/tos_http.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/answer_framing.h"
#include "platform/curl_tls.h"
#include "platform/file_ops.h"
#include "platform/libcurl.h"
#include "text/text_util.h"

namespace transfer::tos {
namespace {

// Bounds the memory one answer can take, however much the store sends.
constexpr size_t kMaxAnswerBody = size_t{1} << 20;

const platform::CurlApi& Cx() { return **platform::Curl(); }

struct ListDeleter {
  void operator()(curl_slist* l) const { Cx().slist_free_all(l); }
};

// State of one exchange, shared with libcurl's callbacks.
struct Flow {
  const Exchange* ex = nullptr;
  Answer answer;
  int64_t sent = 0;  // bytes of the body handed over
  // Set by OnRead just before it aborts, since libcurl itself would only report an aborted
  // callback.
  std::string read_error;
  platform::AnswerFraming framing;
};

std::string_view TrimLine(std::string_view s) { return text::Trim(s, text::Blanks::SpaceTabLineEnds); }

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* flow = static_cast<Flow*>(user);
  std::string_view line(data, size * n);
  // A count other than the line's length makes libcurl fail the transfer; Send then takes the
  // reason from framing.error().
  if (!flow->framing.Take(line)) return 0;
  if (line.starts_with("HTTP/")) {
    // Each head (a 100 Continue one too) starts afresh.
    flow->answer.headers.clear();
    size_t sp = line.find(' ');
    // In "HTTP/1.1 403 Forbidden" the space is at 8, so the three characters from 9 give 403. A
    // line without a space gives 0.
    flow->answer.status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
  } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    // Split at the first colon only, so a value with colons in it stays whole. The blank line that
    // ends a head has none and is skipped.
    flow->answer.headers.emplace_back(std::string(TrimLine(line.substr(0, colon))),
                                      std::string(TrimLine(line.substr(colon + 1))));
  }
  return size * n;
}

size_t OnWrite(char* data, size_t size, size_t n, void* user) {
  auto* flow = static_cast<Flow*>(user);
  size_t len = size * n;
  // The inner min keeps this unsigned subtraction from wrapping. With 1,048,000 bytes held and
  // 2,000 arriving, room is 576: that many are kept and the rest dropped. OnWrite still returns
  // 2,000, as a smaller count would make libcurl fail the transfer.
  size_t room = kMaxAnswerBody - std::min(kMaxAnswerBody, flow->answer.body.size());
  flow->answer.body.append(data, std::min(len, room));
  return len;
}

size_t OnRead(char* buf, size_t size, size_t n, void* user) {
  auto* flow = static_cast<Flow*>(user);
  if (flow->ex->body == nullptr) return 0;
  const Body& body = *flow->ex->body;
  // Bounded by libcurl's buffer and by what is left of the body. A body of 100,000 bytes with a
  // 65,536-byte buffer goes out as 65,536, then 34,464, then 0, which tells libcurl that the body
  // has ended.
  size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(size * n), body.size() - flow->sent));
  if (want == 0) return 0;
  size_t got = want;
  if (body.from_file()) {
    ssize_t r;
    do {
      // The position comes from flow->sent, so resetting that count in OnSeek is enough to read
      // the slice again from its start.
      r = platform::ReadAt(body.fd, buf, want, body.offset + flow->sent);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
      flow->read_error = std::string("read failed: ") + std::strerror(errno);
      return CURL_READFUNC_ABORT;
    }
    // The length has already been announced to the store, so a body that ends early cannot be
    // completed.
    if (r == 0) {
      flow->read_error = "the file became shorter while it was read";
      return CURL_READFUNC_ABORT;
    }
    // Fewer bytes than wanted is fine: libcurl calls again and the next read goes on from the new
    // count.
    got = static_cast<size_t>(r);
  } else {
    std::memcpy(buf, body.data.data() + flow->sent, want);
  }
  flow->sent += static_cast<int64_t>(got);
  if (flow->ex->on_sent) flow->ex->on_sent(static_cast<int64_t>(got));
  return got;
}

// libcurl starts a body over when it sends the request again on a new
// connection; only a return to the start is ever asked for.
int OnSeek(void* user, curl_off_t offset, int origin) {
  auto* flow = static_cast<Flow*>(user);
  if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
  // Takes back what was reported: after 300 bytes the listener gets -300, and its running sum is 0
  // again before the body is resent.
  if (flow->ex->on_sent && flow->sent != 0) flow->ex->on_sent(-flow->sent);
  flow->sent = 0;
  return CURL_SEEKFUNC_OK;
}

// Separates failures that would come back the same, such as a bad certificate or URL, from the
// rest, which count as passing trouble. It says nothing about whether the request may run twice;
// that is for the caller to weigh.
bool Retryable(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_OUT_OF_MEMORY:
      return false;
    default:
      return true;
  }
}

}  // namespace

std::string Answer::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (text::LowerASCII(k) == text::LowerASCII(name)) return v;
  }
  return "";
}

Connection::~Connection() {
  if (easy_ != nullptr) Cx().easy_cleanup(easy_);
}

tl::expected<Answer, SendError> Connection::Send(const Exchange& ex) {
  // Made on the first Send and then kept, so later requests can reuse the open connection.
  if (easy_ == nullptr) {
    easy_ = Cx().easy_init();
    if (easy_ == nullptr) return tl::unexpected(SendError{false, "cannot make a libcurl handle"});
  }
  CURL* e = easy_;
  const auto& api = Cx();
  Flow flow;
  flow.ex = &ex;
  char errbuf[CURL_ERROR_SIZE] = {0};
  api.easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  api.easy_setopt(e, CURLOPT_URL, ex.url.c_str());
  // Keeps libcurl from using signals, which are process-wide and do not mix with uploads on
  // several threads.
  api.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(e, CURLOPT_PROXY, "");
  api.easy_setopt(e, CURLOPT_NOPROXY, "*");
  api.easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  platform::ApplyTlsVerification(api, e);
  api.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that moves nothing for two minutes is given up.
  platform::ApplyStallLimit(api, e);
  // Set both ways, or a request that asked for a new connection would force one on all later ones
  // too.
  api.easy_setopt(e, CURLOPT_FRESH_CONNECT, ex.fresh_connection ? 1L : 0L);
  api.easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  api.easy_setopt(e, CURLOPT_HEADERDATA, &flow);
  api.easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
  api.easy_setopt(e, CURLOPT_WRITEDATA, &flow);
  api.easy_setopt(e, CURLOPT_READFUNCTION, &OnRead);
  api.easy_setopt(e, CURLOPT_READDATA, &flow);
  api.easy_setopt(e, CURLOPT_SEEKFUNCTION, &OnSeek);
  api.easy_setopt(e, CURLOPT_SEEKDATA, &flow);

  std::unique_ptr<curl_slist, ListDeleter> list;
  // slist_append returns the head of the list, so ownership is released for the call and taken
  // back with the result.
  auto add = [&](const std::string& line) { list.reset(api.slist_append(list.release(), line.c_str())); };
  bool has_type = false;
  for (const auto& [name, value] : ex.headers) {
    has_type = has_type || text::LowerASCII(name) == "content-type";
    add(name + ": " + value);
  }
  // libcurl's own defaults, which would go unsigned.
  add("Accept:");
  // A name with nothing after the colon removes that header. Left in, Expect could make a large
  // PUT wait for a 100 Continue before its body goes out.
  add("Expect:");
  if (!has_type) add("Content-Type:");
  api.easy_setopt(e, CURLOPT_HTTPHEADER, list.get());

  // The handle keeps its settings between requests: start each from a GET.
  api.easy_setopt(e, CURLOPT_HTTPGET, 1L);
  // Without this reset, a PUT after a DELETE on the same handle would still be sent as DELETE.
  api.easy_setopt(e, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
  const curl_off_t length = ex.body != nullptr ? ex.body->size() : 0;
  if (ex.method == "PUT") {
    api.easy_setopt(e, CURLOPT_UPLOAD, 1L);
    api.easy_setopt(e, CURLOPT_INFILESIZE_LARGE, length);
  } else if (ex.method == "POST") {
    api.easy_setopt(e, CURLOPT_POST, 1L);
    // With no post fields libcurl takes the body from OnRead; the size set next becomes the
    // Content-Length.
    api.easy_setopt(e, CURLOPT_POSTFIELDS, static_cast<char*>(nullptr));
    api.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, length);
  } else {
    api.easy_setopt(e, CURLOPT_CUSTOMREQUEST, ex.method.c_str());
  }

  CURLcode rc = api.easy_perform(e);
  // The header list and errbuf end with this call but the handle does not, so it must not keep
  // pointers to them.
  api.easy_setopt(e, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  api.easy_setopt(e, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  if (rc != CURLE_OK) {
    if (!flow.read_error.empty()) return tl::unexpected(SendError{false, flow.read_error});
    // Has to come before Retryable: a header callback that stops the transfer shows up as a write
    // error, which Retryable would let through as worth another try.
    if (!flow.framing.error().empty()) return tl::unexpected(SendError{false, flow.framing.error()});
    std::string why = errbuf[0] != 0 ? std::string(errbuf) : std::string(api.easy_strerror(rc));
    return tl::unexpected(SendError{Retryable(rc), why});
  }
  // An HTTP error status is an answer too: a 503 arrives here with its headers and body, and the
  // caller judges it.
  return std::move(flow.answer);
}

}  // namespace transfer::tos
