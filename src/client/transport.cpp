#include "client/transport.h"

#include "platform/answer_framing.h"
#include "platform/curl_tls.h"
#include "platform/libcurl.h"
#include "platform/local_files.h"
#include "text/text_util.h"
#include "text/untrusted.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

namespace client {
namespace {

bool EqualFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A header line keeps a leading line end; its own line end goes.
std::string_view Trim(std::string_view s) {
  return text::TrimEnd(text::TrimStart(s, text::Blanks::SpaceTab), text::Blanks::SpaceTabLineEnds);
}

// The loaded libcurl; only reached once Send has made sure it loads.
const platform::CurlApi& Cx() { return **platform::Curl(); }

// The process's connection cache, shared by every easy handle. Made on the
// first request; lives until exit.
class Pool {
 public:
  static Pool& Get() {
    static Pool* pool = new Pool();
    return *pool;
  }
  CURLSH* share() const { return share_; }

 private:
  Pool() {
    share_ = Cx().share_init();
    Cx().share_setopt(share_, CURLSHOPT_LOCKFUNC, &Lock);
    Cx().share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Unlock);
    Cx().share_setopt(share_, CURLSHOPT_USERDATA, this);
    Cx().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    Cx().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    Cx().share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Pool*>(user)->locks_[static_cast<size_t>(data) % kLocks].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Pool*>(user)->locks_[static_cast<size_t>(data) % kLocks].unlock();
  }
  static constexpr size_t kLocks = CURL_LOCK_DATA_LAST;
  std::array<std::mutex, kLocks> locks_;
  CURLSH* share_ = nullptr;
};

struct EasyDeleter {
  void operator()(CURL* e) const { Cx().easy_cleanup(e); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { Cx().slist_free_all(l); }
};

// State of one hop (one request and its answer).
struct Hop {
  const HttpRequest* req = nullptr;
  HttpResponse resp;
  CURL* easy = nullptr;
  bool head_done = false;  // the final (non-1xx) head was received
  // The latest head holds a line that libcurl's header store reads otherwise
  // than its framing does (see TakenAsChunked).
  bool irregular = false;
  bool too_big = false;
  bool sink_refused = false;
  platform::AnswerFraming framing;
  // Streamed request body.
  const RawBody* body = nullptr;
  size_t body_pos = 0;
  std::string reader_error;
};

// Whether a coding list names "chunked", element by element as libcurl
// reads it: blanks and commas before a name, any white space after it.
bool ListsChunked(std::string_view codings) {
  while (!codings.empty()) {
    const size_t comma = codings.find(',');
    const std::string_view name = text::TrimEnd(
        text::TrimStart(codings.substr(0, comma), text::Blanks::SpaceTab), text::Blanks::ASCII);
    if (EqualFold(name, "chunked")) return true;
    if (comma == std::string_view::npos) break;
    codings.remove_prefix(comma + 1);
  }
  return false;
}

// Whether libcurl reads the final answer's body in chunks, which end it
// whatever the connection does: one of the Transfer-Encoding fields libcurl
// took names chunked. The header store reads two kinds of line otherwise
// than the framing does: a folded line, which the store adds to the field
// before it and the framing ignores ("Transfer-Encoding: identity,\r\n
// chunked"), and a carriage return within a line, where the store ends the
// value and the framing goes on ("chunked\rx"). A head holding either is
// never taken as chunked: a wrong "no" only holds a body with an end of its
// own to the listed size as well.
bool TakenAsChunked(const Hop& hop) {
  if (hop.irregular) return false;
  for (size_t i = 0;; ++i) {
    curl_header* field = nullptr;
    if (Cx().easy_header(hop.easy, "Transfer-Encoding", i, CURLH_HEADER, -1, &field) != CURLHE_OK) return false;
    if (ListsChunked(field->value)) return true;
    if (i + 1 >= field->amount) return false;
  }
}

// Whether the final answer's body ends only where its connection closes, as
// libcurl frames it, whatever the HTTP version: libcurl knows no length for
// it (a Transfer-Encoding makes it drop a Content-Length) and reads it not
// in chunks.
bool EndsWithConnection(const Hop& hop) {
  curl_off_t length = -1;
  if (Cx().easy_getinfo(hop.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) length = -1;
  return length < 0 && !TakenAsChunked(hop);
}

// Whether a header line holds a carriage return other than the one of its
// closing CR LF.
bool HasInnerCarriageReturn(std::string_view line) {
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  return line.find('\r') != std::string_view::npos;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  std::string_view line(data, size * n);
  // An ill-framed head ends the exchange before any of its body is handed on.
  if (!hop->framing.Take(line)) return 0;
  if (line.starts_with("HTTP/")) {
    hop->resp.headers.clear();
    hop->head_done = false;
    hop->irregular = false;
    size_t sp = line.find(' ');
    hop->resp.status = sp == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(sp + 1, 3)).c_str());
    return size * n;
  }
  // The empty line that ends a head, as libcurl tells it: a line of blanks
  // is a folded one.
  if (line.starts_with('\r') || line.starts_with('\n')) {
    hop->head_done = hop->resp.status >= 200;
    // libcurl frames the body, so whether it has an end of its own is libcurl's to say.
    if (hop->head_done) hop->resp.close_delimited = EndsWithConnection(*hop);
    return size * n;
  }
  hop->irregular = hop->irregular || line.starts_with(' ') || line.starts_with('\t') || HasInnerCarriageReturn(line);
  if (size_t colon = line.find(':'); colon != std::string_view::npos) {
    hop->resp.headers.emplace_back(std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
  }
  return size * n;
}

constexpr size_t kGrowAtOnce = size_t{1} << 20;

size_t OnWrite(char* data, size_t size, size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  size_t len = size * n;
  if (hop->req->on_body) {
    if (!hop->req->on_body(std::string_view(data, len), hop->resp)) {
      hop->sink_refused = true;
      return 0;
    }
    return len;
  }
  std::string& body = hop->resp.body;
  const size_t limit = std::min(hop->req->max_answer_bytes, kMaxAnswerBytes);
  if (body.size() + len > limit) {
    hop->too_big = true;
    return 0;
  }
  // Past its first MiB an answer gets room for the largest one accepted at
  // once rather than doubling as it grows: a large body is never copied to
  // grow, and only the pages written to are taken.
  if (body.size() + len > body.capacity() && body.size() + len > kGrowAtOnce) body.reserve(limit);
  body.append(data, len);
  return len;
}

size_t OnRead(char* buf, size_t size, size_t n, void* user) {
  auto* hop = static_cast<Hop*>(user);
  auto got = hop->body->reader(buf, size * n);
  if (!got) {
    hop->reader_error = got.error();
    return CURL_READFUNC_ABORT;
  }
  hop->body_pos += *got;
  return std::min(*got, size * n);
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* hop = static_cast<Hop*>(user);
  return hop->req->stop.stop_requested() ? 1 : 0;
}

bool ValidMethod(std::string_view m) {
  if (m.empty()) return false;
  return std::all_of(m.begin(), m.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
  });
}

// "Get" for "GET": the operation word of an error text.
std::string OpWord(std::string_view method) {
  std::string op = text::LowerASCII(std::string(method));
  if (!op.empty()) op[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(op[0])));
  return op;
}

// A URL as an error text quotes it: its password masked before it is cut
// short, so that no cut can leave a piece of it unmasked.
std::string QuotedURL(std::string_view url) { return "\"" + text::CapQuoted(text::MaskURLUserInfo(url)) + "\""; }

struct HopResult {
  CURLcode code = CURLE_OK;
  std::string error;
  std::string redirect_url;
};

HopResult RunHop(Hop& hop, const std::string& method, const std::string& url, const Headers& headers,
                 const RawBody* body, long timeout_ms) {
  HopResult out;
  std::unique_ptr<CURL, EasyDeleter> easy(Cx().easy_init());
  CURL* e = easy.get();
  hop.easy = e;
  char errbuf[CURL_ERROR_SIZE] = {0};
  Cx().easy_setopt(e, CURLOPT_SHARE, Pool::Get().share());
  Cx().easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  Cx().easy_setopt(e, CURLOPT_URL, url.c_str());
  Cx().easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  Cx().easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  Cx().easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  Cx().easy_setopt(e, CURLOPT_PROXY, "");
  Cx().easy_setopt(e, CURLOPT_NOPROXY, "*");
  platform::ApplyTlsVerification(Cx(), e);
  Cx().easy_setopt(e, CURLOPT_MAXCONNECTS, 10L);
  Cx().easy_setopt(e, CURLOPT_MAXAGE_CONN, 90L);
  if (hop.req->fresh_connection) Cx().easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
  Cx().easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  Cx().easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout_ms);
  // A request without a time limit (a transfer of any size) still ends when
  // the other side falls silent.
  if (timeout_ms == 0) platform::ApplyStallLimit(Cx(), e);
  Cx().easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  Cx().easy_setopt(e, CURLOPT_HEADERDATA, &hop);
  Cx().easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
  Cx().easy_setopt(e, CURLOPT_WRITEDATA, &hop);
  Cx().easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  Cx().easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  Cx().easy_setopt(e, CURLOPT_XFERINFODATA, &hop);

  std::unique_ptr<curl_slist, ListDeleter> list;
  auto add = [&](const std::string& line) { list.reset(Cx().slist_append(list.release(), line.c_str())); };
  bool has_type = false;
  for (const auto& [name, value] : headers) {
    has_type = has_type || EqualFold(name, "Content-Type");
    add(value.empty() ? name + ";" : name + ": " + value);
  }
  // curl's own defaults that the platform must not see.
  add("Accept:");
  add("Expect:");
  if (!has_type) add("Content-Type:");
  Cx().easy_setopt(e, CURLOPT_HTTPHEADER, list.get());

  bool body_method = method == "POST" || method == "PUT" || method == "PATCH";
  if (method == "HEAD") {
    Cx().easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else if (body != nullptr || body_method) {
    Cx().easy_setopt(e, CURLOPT_POST, 1L);
    if (body != nullptr && body->streamed()) {
      hop.body = body;
      Cx().easy_setopt(e, CURLOPT_READFUNCTION, &OnRead);
      Cx().easy_setopt(e, CURLOPT_READDATA, &hop);
      Cx().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->length.value_or(-1)));
    } else {
      static const char kEmpty[] = "";
      const char* data = body != nullptr ? body->data.data() : kEmpty;
      Cx().easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body != nullptr ? body->data.size() : 0));
      Cx().easy_setopt(e, CURLOPT_POSTFIELDS, data);
    }
    if (method != "POST") Cx().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else {
    Cx().easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (method != "GET") Cx().easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  out.code = Cx().easy_perform(e);
  if (out.code != CURLE_OK) {
    if (hop.req->stop.stop_requested()) {
      out.error = "context canceled";
    } else if (!hop.reader_error.empty()) {
      out.error = hop.reader_error;
    } else {
      out.error = errbuf[0] != 0 ? std::string(errbuf) : std::string(Cx().easy_strerror(out.code));
    }
    return out;
  }
  char* location = nullptr;
  if (Cx().easy_getinfo(e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    out.redirect_url = location;
  }
  return out;
}

}  // namespace

const std::string* FindHeader(const Headers& h, std::string_view name) {
  for (const auto& [k, v] : h) {
    if (EqualFold(k, name)) return &v;
  }
  return nullptr;
}

std::string HeaderValue(const Headers& h, std::string_view name) {
  const std::string* v = FindHeader(h, name);
  return v ? *v : std::string();
}

std::string OriginOf(std::string_view url) {
  if (!platform::Curl()) return "";
  CURLU* u = Cx().url();
  std::string out;
  if (Cx().url_set(u, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (Cx().url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        Cx().url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        Cx().url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      out = text::LowerASCII(scheme) + "://" + text::LowerASCII(host) + ":" + port;
    }
    Cx().free(scheme);
    Cx().free(host);
    Cx().free(port);
  }
  Cx().url_cleanup(u);
  return out;
}

const std::string& Transport::origin() const {
  std::call_once(origin_once_, [this] { origin_ = OriginOf(base_url_); });
  return origin_;
}

tl::expected<HttpResponse, TransportError> Transport::Send(const HttpRequest& req) {
  using Kind = TransportError::Kind;
  if (auto lib = platform::Curl(); !lib) return tl::unexpected(TransportError{Kind::Create, lib.error()});
  if (!ValidMethod(req.method)) {
    return tl::unexpected(TransportError{Kind::Create, "invalid method \"" + req.method + "\""});
  }
  if (OriginOf(req.url).empty()) {
    return tl::unexpected(TransportError{Kind::Create, "parse " + QuotedURL(req.url) + ": invalid URL"});
  }
  // A value from the configuration or the server must not split the request.
  for (const auto& [name, value] : req.headers) {
    if (!text::IsHeaderValueSafe(value)) {
      return tl::unexpected(TransportError{Kind::Create, "invalid header field value for \"" + name + "\""});
    }
  }
  using Clock = std::chrono::steady_clock;
  const bool limited = req.timeout.count() > 0;
  const auto deadline = Clock::now() + req.timeout;
  std::string method = req.method;
  std::string url = req.url;
  Headers headers = req.headers;
  const RawBody* body = req.body;
  const std::string op = OpWord(req.method);

  for (int redirects = 0;; ++redirects) {
    long timeout_ms = 0;
    if (limited) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        return tl::unexpected(
            TransportError{Kind::Network, op + " " + QuotedURL(req.url) + ": context deadline exceeded"});
      }
      timeout_ms = static_cast<long>(left);
    }
    Hop hop;
    hop.req = &req;
    HopResult r = RunHop(hop, method, url, headers, body, timeout_ms);
    if (r.code != CURLE_OK) {
      if (hop.too_big) {
        const size_t limit = std::min(req.max_answer_bytes, kMaxAnswerBytes);
        return tl::unexpected(
            TransportError{Kind::Read, "answer body exceeds the limit of " + platform::SizeText(limit)});
      }
      if (hop.sink_refused) return tl::unexpected(TransportError{Kind::Read, "answer body refused by its reader"});
      if (!hop.framing.error().empty()) return tl::unexpected(TransportError{Kind::Read, hop.framing.error()});
      // The attempt's time limit covers the whole answer: running out of it is
      // a network time-out even when the head had already arrived.
      if (hop.head_done && r.code != CURLE_OPERATION_TIMEDOUT) {
        return tl::unexpected(TransportError{Kind::Read, r.error});
      }
      return tl::unexpected(TransportError{Kind::Network, op + " " + QuotedURL(req.url) + ": " + r.error});
    }
    hop.resp.url = url;
    int s = hop.resp.status;
    bool redirect = (s == 301 || s == 302 || s == 303 || s == 307 || s == 308) && !r.redirect_url.empty();
    if (!redirect || OriginOf(r.redirect_url) != origin() || origin().empty()) return std::move(hop.resp);
    if (s == 307 || s == 308) {
      // The body must be sent again; a stream that was read cannot be.
      if (body != nullptr && body->streamed()) return std::move(hop.resp);
    } else {
      if (method != "GET" && method != "HEAD") method = "GET";
      if (body != nullptr) {
        body = nullptr;
        headers.erase(std::remove_if(headers.begin(), headers.end(),
                                     [](const auto& h) { return EqualFold(h.first, "Content-Type"); }),
                      headers.end());
      }
    }
    if (redirects + 1 >= 10) {
      return tl::unexpected(
          TransportError{Kind::Network, op + " " + QuotedURL(r.redirect_url) + ": stopped after 10 redirects"});
    }
    url = r.redirect_url;
  }
}

}  // namespace client
