/*
 * Fills a table of libcurl functions at run time and keeps the one outcome, table or error text,
 * for the rest of the process. Curl() runs Load() once through a local static and then raises
 * g_curl_tried. CurlLoadFailure() looks at that flag first, so asking about a failure never starts
 * a load.
 */
#include "platform/libcurl.h"

#include <atomic>

#include "platform/shared_library.h"
#include "platform/wait.h"

namespace platform {
namespace {

constexpr const char* kPackage = "libcurl4";

// Set once Curl() has its answer: CurlLoadFailure may then read it.
std::atomic<bool> g_curl_tried{false};

tl::expected<const CurlApi*, std::string> Load() {
  static CurlApi api{};
  // Kept out of CurlApi: it is called once, below, before anyone gets the table.
  CURLcode (*global_init)(long) = nullptr;
  auto loaded = LoadApi("libcurl", kPackage, {"libcurl.so.4", "libcurl.so"}, api, [&](SharedLibrary& lib) {
    return lib.Bind(global_init, "curl_global_init") && lib.Bind(api.easy_init, "curl_easy_init") &&
           lib.Bind(api.easy_cleanup, "curl_easy_cleanup") && lib.Bind(api.easy_setopt, "curl_easy_setopt") &&
           lib.Bind(api.easy_perform, "curl_easy_perform") && lib.Bind(api.easy_getinfo, "curl_easy_getinfo") &&
           lib.Bind(api.easy_header, "curl_easy_header") &&
           lib.Bind(api.easy_strerror, "curl_easy_strerror") && lib.Bind(api.slist_append, "curl_slist_append") &&
           lib.Bind(api.slist_free_all, "curl_slist_free_all") && lib.Bind(api.share_init, "curl_share_init") &&
           lib.Bind(api.share_setopt, "curl_share_setopt") && lib.Bind(api.url, "curl_url") &&
           lib.Bind(api.url_cleanup, "curl_url_cleanup") && lib.Bind(api.url_set, "curl_url_set") &&
           lib.Bind(api.url_get, "curl_url_get") && lib.Bind(api.free, "curl_free");
  });
  if (!loaded) return tl::unexpected(loaded.error());
  if (CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
    return tl::unexpected("cannot initialise libcurl: " + std::string(api.easy_strerror(rc)));
  }
  return &api;
}

}  // namespace

tl::expected<const CurlApi*, std::string> Curl() {
  static const tl::expected<const CurlApi*, std::string> loaded = Load();
  // Stored after the static is set; the release pairs with the acquire in CurlLoadFailure, whose
  // own Curl() call then just gets the kept result.
  g_curl_tried.store(true, std::memory_order_release);
  return loaded;
}

std::optional<CurlFailure> CurlLoadFailure() {
  if (!g_curl_tried.load(std::memory_order_acquire)) return std::nullopt;
  auto loaded = Curl();
  if (loaded) return std::nullopt;
  return CurlFailure{loaded.error(), std::string(PackageToInstall(kPackage))};
}

void ApplyStallLimit(const CurlApi& api, CURL* handle) {
  // libcurl reads both variadic arguments as long, hence 1L and the cast; a narrower type would be
  // misread.
  api.easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api.easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(TransferStallLimit().count()));
}

}  // namespace platform
