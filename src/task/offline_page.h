#pragma once
// One page of the project's offline analysis tasks, parents or sub-tasks.
#include <cstdint>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace task {

inline constexpr const char* kOfflinePagePath = "/mirabook/api/vorn/offline/page";

// The page's records stay undecoded: the caller reads them as parent tasks
// or as sub-tasks.
struct OfflinePage {
  jsonv::Array records;
  int64_t total = 0;
  int64_t current = 0;
  int64_t pages = 0;
};

// GET the page with `query`, the domain headers, idempotent, without a module
// word. A client error comes back unchanged; a body whose "result" does not
// decode fails with 81001 {"error": "unmarshal offline page: ..."}; an empty
// body is an empty page.
tl::expected<OfflinePage, codes::CliError> FetchOfflinePage(client::Client& http, const client::Query& query);

// The decoding of the whole answer body ({"result": {...}}); a page of more
// records than jsonv::kMaxPageRecords is refused.
tl::expected<OfflinePage, std::string> DecodeOfflinePage(jsonv::Value body);

}  // namespace task
