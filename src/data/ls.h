#pragma once
// `vorn data ls`: the listing query of one or more remote paths and its
// payload, table and NDJSON forms.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/query.h"
#include "data/paging.h"
#include "output/table.h"
#include "jsonv/value.h"
#include "output/emit.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {


// The listing entry of one record: name and is_directory; the long form adds
// path, size (null for directories), create_time, entity_id, sn, sample_id.
jsonv::Value RecordLongOrName(bool long_form, const MetaQueryRecord& r);

// What one listing sends: a (parent, name pattern) pair per path, in order.
struct LsQuery {
  std::vector<std::string> parents;
  std::vector<std::string> patterns;
  std::vector<std::string> resolved;  // each path as resolved
};
// Resolves each path against cwd (empty: /Files), drops one trailing "/",
// an empty result is /Files; splits it and turns the name into a pattern.
LsQuery BuildLsQuery(const std::string& cwd, const std::vector<std::string>& paths);

// The table renderer (short: names, directories in blue; long: a table);
// then the paging hint. No entries write one empty line.
output::TableFunc RenderDataLsTable(bool long_form);

// The long listing table that `ls -l` and `find` both draw: its headers, and
// one row per listing entry (entries that are not objects are skipped).
inline std::vector<std::string> LongListingHeaders() {
  return {"Name", "Path", "Size", "Create Time", "Entity ID", "SN", "Sample ID"};
}
std::vector<output::Row> LongListingRows(const jsonv::Array& items);

struct LsOptions {
  std::vector<std::string> paths;  // from PathsFromMerged: never empty
  bool long_form = false;
  bool by_size = false;  // sort by fileSize, else createTime; always DESC
  int64_t page = 1;
  int64_t page_size = kDefaultPageSize;
};

// One listing query and the payload to show. A failed query becomes 10305
// with the query error's English text.
tl::expected<output::Outcome, codes::Error> RunLs(config::Config* cfg, client::Client& http, const LsOptions& o);

// `vorn data cd`: the new directory is stored and saved; a target that is
// no directory is the soft not-found outcome (exit code 5 in the envelope),
// not a failure.
tl::expected<output::Outcome, codes::Error> RunCd(config::Config& cfg, client::Client& http,
                                                  const std::string& target);
// `vorn data pwd`.
output::Outcome RunPwd(const config::Config& cfg);

}  // namespace data
