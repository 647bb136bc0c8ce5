#pragma once
// libcurl, loaded and globally initialised on first use. Callers go through
// the function table instead of the library's symbols, so the program does
// not link libcurl (and its two dozen dependencies) at start-up.
#include <curl/curl.h>

#include <string>

#include <tl/expected.hpp>

#include "platform/libcurl_failure.h"

namespace platform {

struct CurlApi {
  CURL* (*easy_init)();
  void (*easy_cleanup)(CURL*);
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  CURLHcode (*easy_header)(CURL*, const char*, size_t, unsigned int, int, curl_header**);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  CURLSH* (*share_init)();
  CURLSHcode (*share_setopt)(CURLSH*, CURLSHoption, ...);
  CURLU* (*url)();
  void (*url_cleanup)(CURLU*);
  CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
  CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
  void (*free)(void*);
};

// The loaded library, or why it could not be loaded. Thread-safe; the first
// call loads it and runs curl_global_init.
tl::expected<const CurlApi*, std::string> Curl();

// Gives the handle's transfer up when no byte moves, either way, for the
// stall limit (platform/wait.h): less than 1 byte a second over that time.
void ApplyStallLimit(const CurlApi& api, CURL* handle);

}  // namespace platform
