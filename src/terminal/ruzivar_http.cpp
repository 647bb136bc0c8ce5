#include "terminal/ruzivar_http.h"

#include "platform/curl_tls.h"
#include "platform/libcurl.h"
#include "text/untrusted.h"

#include <memory>
#include <mutex>

namespace terminal::detail {
namespace {

struct Sink {
  std::string* out;
  size_t cap;
};

size_t Collect(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t len = size * n;
  if (sink->out->size() < sink->cap) {
    sink->out->append(data, std::min(len, sink->cap - sink->out->size()));
  }
  // Keep reading past the cap so the exchange ends normally; the rest is dropped.
  return len;
}

}  // namespace

tl::expected<PostAnswer, std::string> SendPost(const PostRequest& req) {
  // A value from the configuration or the server must not split the request.
  for (const auto& [name, value] : req.headers) {
    if (!text::IsHeaderValueSafe(value)) return tl::unexpected("invalid header field value for \"" + name + "\"");
  }
  auto lib = platform::Curl();
  if (!lib) return tl::unexpected(lib.error());
  const platform::CurlApi& cx = **lib;
  std::unique_ptr<CURL, decltype(cx.easy_cleanup)> easy(cx.easy_init(), cx.easy_cleanup);
  if (!easy) return tl::unexpected(std::string("curl_easy_init failed"));
  CURL* e = easy.get();

  curl_slist* list = nullptr;
  for (const auto& [name, value] : req.headers) {
    // "Name:" would tell libcurl to drop the header; "Name;" sends it empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = cx.slist_append(list, line.c_str());
  }
  // libcurl adds "Expect: 100-continue" to larger bodies; a plain request is wanted.
  list = cx.slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, decltype(cx.slist_free_all)> headers(list, cx.slist_free_all);

  PostAnswer answer;
  Sink sink{&answer.body, req.max_body};
  char errbuf[CURL_ERROR_SIZE] = {0};
  cx.easy_setopt(e, CURLOPT_URL, req.url.c_str());
  cx.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  cx.easy_setopt(e, CURLOPT_POST, 1L);
  cx.easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
  cx.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  cx.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  cx.easy_setopt(e, CURLOPT_WRITEFUNCTION, &Collect);
  cx.easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  cx.easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  cx.easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  platform::ApplyTlsVerification(cx, e);
  cx.easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (req.timeout.count() > 0) cx.easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));

  CURLcode rc = cx.easy_perform(e);
  long status = 0;
  cx.easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A body cut short by the peer is used as far as it came; the decoder then
  // judges it. Everything else without a whole answer is a transport failure.
  const bool partial_body = status > 0 && (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR);
  if (rc != CURLE_OK && !partial_body) {
    std::string text = errbuf[0] != '\0' ? errbuf : cx.easy_strerror(rc);
    return tl::unexpected(text);
  }
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace terminal::detail
