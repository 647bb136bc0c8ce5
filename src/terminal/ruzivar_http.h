#pragma once
// The assistant client's HTTP exchange: one POST with libcurl's default
// connection settings (a proxy named by the *_proxy environment variables is
// used), TLS verification on (platform/curl_tls.h), redirects not followed, a
// limit on the whole exchange and a cap on the answer kept in memory.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace terminal::detail {

struct PostRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{120000};
  size_t max_body = 0;  // bytes kept of the answer; the rest is dropped
};

struct PostAnswer {
  int status = 0;
  std::string body;  // at most max_body bytes
};

// A transport failure gives libcurl's description.
tl::expected<PostAnswer, std::string> SendPost(const PostRequest& req);

}  // namespace terminal::detail
