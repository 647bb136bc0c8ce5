#pragma once
// What `vorn history ls` and `vorn history get` do after the command has read
// its flags: checks, clamps, the store queries and the payloads. The commands
// answer --schema/--describe first, then call these and emit the result.
#include <cstdint>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "history/store.h"
#include "jsonv/value.h"

namespace history {

inline constexpr int64_t kDefaultPageSize = 20;
inline constexpr int64_t kMaxPageSize = 200;

// The flags of `vorn history ls`; the *_set fields tell whether the flag was
// given on the command line (Changed).
struct ListQuery {
  int64_t limit = 0;
  bool limit_set = false;
  int64_t page = 1;
  bool page_set = false;
  int64_t page_size = kDefaultPageSize;
  bool page_size_set = false;
  std::string status;
  std::string since;
};

struct ListResult {
  std::vector<Record> records;  // newest first
  bool limit_mode = false;
  // The payload's page, page_size (both 0 in limit mode) and total.
  int64_t page = 0;
  int64_t page_size = 0;
  int64_t total = 0;
  // For the emitter's pagination option: page 1 and page size 20 in limit
  // mode, else the effective page and page size; the total as above.
  int64_t meta_page = 1;
  int64_t meta_page_size = kDefaultPageSize;
  int64_t meta_total = 0;
};

// The checks that need no database, in order: --limit with --page or
// --page-size (80002), a status other than "", "success", "failed" (80003).
tl::expected<void, codes::CliError> ValidateListQuery(const ListQuery& q);

// The --since value as compared with executed_at: a complete RFC 3339
// timestamp ("2026-01-01T00:00:00Z", "...+02:00", fractions allowed) is
// moved to the local offset the rows are written in, so it compares as an
// instant; any other text (such as "2026-01-01") is used unchanged as a
// text prefix bound.
std::string NormalizeSince(const std::string& since);

// Validates, clamps (page size to 1..200 with 20 below 1, page to >= 1),
// opens the store and lists in limit mode (--limit given) or paged mode.
// Store failures are 80001 with {"error": the store's message}.
tl::expected<ListResult, codes::CliError> RunList(const std::string& db_path, const ListQuery& q);

// The record with that id: 80101 with {"error": "history record not found",
// "request_id": id} when there is none, 80101 with {"error": the store's
// message} for any other failure.
tl::expected<Record, codes::CliError> RunGet(const std::string& db_path, const std::string& request_id);

// historyRecordData: request_id, command, exit_code, executed_at, status,
// then summary and output_snippet only when not empty.
jsonv::Value RecordJSON(const Record& r);
// historyListData: records, page, page_size, total.
jsonv::Value ListJSON(const ListResult& r);

}  // namespace history
