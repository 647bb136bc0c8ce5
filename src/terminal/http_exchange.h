#pragma once
// The HTTP exchange of the assistant and exec-daemon clients: libcurl with its
// default connection settings (a proxy named by the *_proxy environment
// variables is used), TLS verification on (platform/curl_tls.h), redirects
// not followed, an optional limit on the whole exchange. Neither client goes
// through the platform client: their tokens belong to other servers.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "jsonv/value.h"

namespace terminal::detail {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "POST";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;  // none: the request has no body
  std::chrono::milliseconds timeout{0};  // the whole exchange; zero: none
};

// Receives the answer's status and each piece of its body as it arrives;
// false ends the exchange there (which is no failure).
using BodySink = std::function<bool(int status, std::string_view piece)>;

struct ExchangeError {
  std::string message;  // libcurl's description
  int status = 0;       // of the answer's head when it came; 0: no answer
  bool body_cut = false;  // the peer ended the body before its announced end
};

// One exchange; the answer's status. A body that breaks off (or a deadline
// that passes while it is read) fails with the status already known.
tl::expected<int, ExchangeError> Exchange(const Request& req, const BodySink& sink);

struct Answer {
  int status = 0;
  std::string body;  // at most the cap
};

// The answer with at most `max_body` bytes of its body (the rest is not
// read). A body the peer cut short is kept as far as it came: the caller's
// decoder judges it. Any other failure gives libcurl's description.
tl::expected<Answer, std::string> Fetch(const Request& req, size_t max_body);

// An answer body decoded as a JSON object; JSON null is an empty object.
// Errors: the decoder's text, or "cannot decode <kind> into an object".
tl::expected<jsonv::Object, std::string> DecodeObject(std::string_view body);

}  // namespace terminal::detail
