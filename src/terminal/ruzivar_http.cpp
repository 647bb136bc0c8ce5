#include "terminal/ruzivar_http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace terminal::detail {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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
  GlobalInit();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return tl::unexpected(std::string("curl_easy_init failed"));
  CURL* e = easy.get();

  curl_slist* list = nullptr;
  for (const auto& [name, value] : req.headers) {
    // "Name:" would tell libcurl to drop the header; "Name;" sends it empty.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // libcurl adds "Expect: 100-continue" to larger bodies; a plain request is wanted.
  list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, &curl_slist_free_all);

  PostAnswer answer;
  Sink sink{&answer.body, req.max_body};
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_POST, 1L);
  curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body.data());
  curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  if (req.timeout.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(req.timeout.count()));

  CURLcode rc = curl_easy_perform(e);
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A body cut short by the peer is used as far as it came; the decoder then
  // judges it. Everything else without a whole answer is a transport failure.
  const bool partial_body = status > 0 && (rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR);
  if (rc != CURLE_OK && !partial_body) {
    std::string text = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
    return tl::unexpected(text);
  }
  answer.status = static_cast<int>(status);
  return answer;
}

}  // namespace terminal::detail
