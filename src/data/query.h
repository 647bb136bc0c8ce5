#pragma once
// The metadata query POST /api/data/file/meta/query: its request body and
// the resolver through which the data commands look objects up.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/page_reader.h"
#include "data/record.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace data {

inline constexpr const char* kMetaQueryPath = "/api/data/file/meta/query";
inline constexpr int64_t kPreciseQueryYes = 1;
inline constexpr int64_t kPreciseQueryNo = 0;
inline constexpr int64_t kDataStatusExist = 0;
inline constexpr int64_t kDataDelFlagExist = 0;

// One entry of sortList: {"field": ..., "sortOrder": ...}.
struct SortEntry {
  std::string field;
  std::string sort_order;
};

// The request body, 41 keys in wire order. Texts and lists are written when
// not empty, optionals whenever set (also 0), projectId and recursion always,
// preciseQuery when not 0.
struct MetaQueryBody {
  std::string ProjectID;
  std::string Zone;
  int64_t Recursion = 0;
  std::string ParentID;
  std::string MenuPath;
  std::string MenuName;
  std::vector<std::string> MenuPathRegexpMore;
  std::vector<std::string> SearchNameRegexpMore;
  std::vector<std::string> MenuPathRegexpMany;
  std::vector<std::string> SearchNameRegexpMany;
  std::string SearchName;
  int64_t PreciseQuery = 0;
  std::optional<int64_t> Status;
  std::optional<int64_t> DelFlag;
  std::string SameType;
  std::optional<int64_t> DataType;
  std::vector<SortEntry> SortList;
  std::optional<int64_t> FileSizeRangeGt;
  std::optional<int64_t> FileSizeRangeLt;
  std::optional<int64_t> FileSizeRangeEq;
  std::optional<int64_t> FileSizeRangeMin;
  std::optional<int64_t> FileSizeRangeMax;
  std::string StartQueryTime;
  std::string EndQueryTime;
  std::string TimeRangeStart;
  std::string TimeRangeEnd;
  std::vector<std::string> SampleIDList;
  std::vector<std::string> SampleNumList;
  std::vector<std::string> SnIDList;
  std::vector<std::string> TaskIDList;
  std::vector<std::string> CreatorList;
  std::vector<std::string> ProcessIDList;
  std::string SampleID;
  std::string SampleNum;
  std::string SnID;
  std::string TaskID;
  std::string ProcessID;
  std::string ProcessVersion;
  std::string Creator;
  std::string Path;
  std::string ID;

  jsonv::Value ToJSON() const;
};

// The answer's data: the records of the page and the total.
struct MetaQueryPage {
  std::vector<MetaQueryRecord> records;
  int64_t total = 0;
};
// Decodes the answer's `data` (records, total); errors are the decoder's text.
// A page of more records than jsonv::kMaxPageRecords is refused.
tl::expected<void, std::string> FromJSON(const jsonv::Value& v, MetaQueryPage& out);

using QueryError = codes::CliError;

class PathResolver {
 public:
  // Without a configuration the project and zone are empty.
  PathResolver(config::Config* cfg, client::Client& http) : cfg_(cfg), http_(http) {}

  // One object by parent path and name (exact). `by_menu_name` sends the
  // name as menuName (a directory's name), else as searchName. No record
  // found is no error.
  tl::expected<std::optional<MetaQueryRecord>, QueryError> QueryByMenuPath(const std::string& menu_path,
                                                                            const std::string& name, bool by_menu_name,
                                                                            std::optional<int64_t> data_type) const;

  // The children of several parent paths at once, each with its name
  // pattern. With `into`, the records go there instead of into the page.
  tl::expected<MetaQueryPage, QueryError> QueryChildrenMulti(const std::vector<std::string>& menu_paths,
                                                             const std::vector<std::string>& name_patterns,
                                                             const std::vector<SortEntry>& sort_list, int64_t page,
                                                             int64_t limit, const RecordSink* into = nullptr) const;

  // One object by its full path in a project and zone (empty: the current
  // ones); missing objects fail with 10301.
  tl::expected<MetaQueryRecord, QueryError> QueryByPathInProject(const std::string& path,
                                                                 const std::string& project_id,
                                                                 const std::string& zone) const;
  tl::expected<MetaQueryRecord, QueryError> QueryByPath(const std::string& path) const {
    return QueryByPathInProject(path, "", "");
  }

  // The body and the (parent, name) split QueryByPathInProject sends for a
  // path, or its 10301 failure; public so that the split can be tested alone.
  static tl::expected<std::pair<std::string, std::string>, QueryError> SplitRemotePath(const std::string& path);

 private:
  std::string Project() const;
  std::string ZoneCode() const;
  // The answer's total; its records go to `into`.
  tl::expected<int64_t, QueryError> Send(const MetaQueryBody& body, int64_t page, int64_t limit,
                                         const std::string& domain_project, const std::string& domain_zone,
                                         const RecordSink& into) const;
  // The first record of a page of one.
  tl::expected<std::optional<MetaQueryRecord>, QueryError> SendForOne(const MetaQueryBody& body,
                                                                      const std::string& domain_project,
                                                                      const std::string& domain_zone) const;

  config::Config* cfg_;
  client::Client& http_;
};

}  // namespace data
