#pragma once
// `vorn data find`: criteria typed by the user turned into one search body
// for the metadata query endpoint, and the page of matches it answers.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/paging.h"
#include "data/record.h"
#include "jsonv/value.h"
#include "output/emit.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

// The eleven criteria, each as typed (empty: not given).
struct FindCriteria {
  std::string path{};
  std::string type{};
  std::string name{};
  std::string size{};
  std::string entity{};
  std::string sample{};
  std::string sn{};
  std::string task{};
  std::string workflow{};
  std::string user{};
  std::string time{};
};

// The criteria keys of the --json input (and of the flag map), in order.
const std::vector<std::string>& FindCriteriaKeys();

// Each criterion read back from the merged input: only a non-empty text
// counts; numbers, lists and objects count as absent.
FindCriteria FindCriteriaFromMerged(const jsonv::Object& merged);

// What one search sends and echoes.
struct FindRequest {
  std::string start_path;  // also the payload's `path`
  jsonv::Value body;       // a map: written with sorted keys
  jsonv::Value filters;    // the echo of the criteria that produced keys
};

// Validates the criteria and builds the request. `cwd` is the current remote
// directory (empty: /Files); without a path criterion it is the start path
// unchanged, else the path is resolved against it. Fails with 10410 (type
// other than "f"/"d"), 10404 (size without a readable unit) or 10405 (time
// range), checked in that order.
tl::expected<FindRequest, codes::CliError> BuildFindRequest(const FindCriteria& c, const std::string& cwd,
                                                            const std::string& project, const std::string& zone);

// One row of the result: name (menuName for a directory), path (menuPath as
// sent by the server), size (null for a directory), create_time, entity_id,
// sn, sample_id.
jsonv::Value FindRow(const MetaQueryRecord& r);

// The table: one list table of the rows and the paging hint; no rows give
// one empty line.
output::TableFunc RenderDataFindTable();

struct FindOptions {
  FindCriteria criteria;
  int64_t page = 1;
  int64_t page_size = kDefaultPageSize;
  // The rows go to the NDJSON records alone (one line each), else to the
  // payload's "items" alone: a page is never held twice.
  bool ndjson = false;
};

// Checks, one POST of the search body, the payload to show. Any failure of
// the call becomes 10407 with the call error's English text.
tl::expected<output::Outcome, codes::Error> RunFind(config::Config* cfg, client::Client& http, const FindOptions& o);

}  // namespace data
