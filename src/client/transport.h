#pragma once
// The HTTP exchange under the platform client: libcurl with one connection
// cache per process (10 idle connections, idle ones closed after 90 s), TLS
// peer and host verification always on (trusted certificates as
// platform/curl_tls.h chooses them), no proxy (the *_proxy variables are
// ignored), gzip accepted and decoded.
//
// Redirects are followed by hand, at most 10 in a row, and only while they stay
// on the platform's origin (same scheme, host and port as the base URL): the
// access token rides in the request headers and must never reach another
// server. A redirect elsewhere is not followed; its answer is the result.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace client {

// Header fields in the order they are sent or were received.
using Headers = std::vector<std::pair<std::string, std::string>>;
// The first value of a header, name compared without regard to case; null when absent.
const std::string* FindHeader(const Headers& h, std::string_view name);
std::string HeaderValue(const Headers& h, std::string_view name);

// Fills `buf` with up to `cap` bytes of the body; 0 means the end. An error
// text aborts the exchange.
using BodyReader = std::function<tl::expected<size_t, std::string>(char* buf, size_t cap)>;

struct RawBody {
  std::string data;  // used when `reader` is empty
  BodyReader reader;
  std::optional<int64_t> length;  // of a streamed body; unknown: chunked
  bool streamed() const { return static_cast<bool>(reader); }
};

// The most an answer body may hold in memory.
inline constexpr size_t kMaxAnswerBytes = size_t{64} << 20;

struct HttpResponse;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  const RawBody* body = nullptr;  // null: no body
  // Limit of the whole exchange, redirects and reading the answer included;
  // zero or less: none, but the exchange ends when no byte moves for the
  // transfer stall limit (platform/wait.h).
  std::chrono::milliseconds timeout{0};
  std::stop_token stop;
  // Send on a new connection, never on one kept from an earlier exchange.
  // libcurl silently sends a request again when a reused connection turns
  // out dead before any answer; on a new connection it never does, so a
  // request that must not run twice goes out at most once.
  bool fresh_connection = false;
  // The most bytes of an answer collected in `HttpResponse::body`; a longer
  // answer fails the exchange. At most kMaxAnswerBytes.
  size_t max_answer_bytes = kMaxAnswerBytes;
  // When set, answer bytes are handed here instead of being collected in
  // `HttpResponse::body` (no size cap), each with the head of their answer
  // (its body left empty); returning false aborts the exchange.
  std::function<bool(std::string_view chunk, const HttpResponse& head)> on_body;
};

struct HttpResponse {
  int status = 0;
  Headers headers;
  std::string body;
  std::string url;  // the URL that gave this answer (after followed redirects)
  // The body runs until the server closes the connection, as libcurl frames
  // it (no length it knows, and no chunked coding it took), in any HTTP
  // version: where it ends says nothing of whether it came whole. Known once
  // the head is in, before the first byte of the body.
  bool close_delimited = false;
};

struct TransportError {
  enum class Kind {
    Create,   // the request could not be made (bad method or URL)
    Network,  // no answer: connection, TLS, time-out, reset, too many redirects
    Read,     // the answer's head came but its body could not be read whole
  };
  Kind kind = Kind::Network;
  std::string message;
};

// The origin of a URL: "scheme://host:port" in lower case with the scheme's
// default port filled in; empty when the URL cannot be parsed.
std::string OriginOf(std::string_view url);

class Transport {
 public:
  // `base_url` fixes the origin that redirects may stay within.
  explicit Transport(std::string base_url) : base_url_(std::move(base_url)) {}
  tl::expected<HttpResponse, TransportError> Send(const HttpRequest& req);
  // The base URL's origin, worked out on first use (it needs libcurl).
  const std::string& origin() const;

 private:
  std::string base_url_;
  mutable std::once_flag origin_once_;
  mutable std::string origin_;
};

}  // namespace client
