#pragma once
// The project-list query: one server page, or every page with local filters,
// newest-first order and local paging, and the total that goes with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "output/text_rows.h"
#include "project/records.h"

namespace client {
class Client;
}

namespace project {

// Page size used when every page is fetched.
inline constexpr int64_t kProjectListAPIMaxLimit = 100;
// Largest page size a caller may ask for.
inline constexpr int64_t kProjectListMaxPageSize = 100;

// The resolved parameters of one list query.
struct ListQuery {
  std::string ID;    // contains filter on the code
  std::string Name;  // contains filter on the name
  std::string Role;  // one of the accepted role values, or empty
  std::string Zone;  // as the user gave it (not read by the query)
  int64_t Page = 1;
  int64_t PageSize = 20;
};

// The accepted role values, in help order.
const std::vector<std::string>& ValidProjectListRoles();
bool IsValidProjectListRole(std::string_view role);
// The server's role-code filter of a role value; empty for an empty or unknown one.
std::string ProjectListRoleCodes(std::string_view role);

// One page of userPageProjects for a keyword and role-code filter; `keys`
// asks for each record's key as well.
using PageSource = std::function<tl::expected<ProjectPage, codes::CliError>(
    const std::string& keyword, const std::string& role_codes, int64_t page, int64_t limit, bool keys)>;

// The page source over the platform client for one zone (zone code).
PageSource ClientPageSource(client::Client& c, std::string zone);

// One page, its records decoded as they are read; an undecodable answer, or
// a page of more than jsonv::kMaxPageRecords records, is 99999 "unmarshal
// project list: ...". A page after the first of a walk (`keys`) is an
// answer within kLaterPageBounds.
tl::expected<ProjectPage, codes::CliError> FetchProjectListPage(client::Client& c, const std::string& zone,
                                                                const std::string& keyword,
                                                                const std::string& role_codes, int64_t page,
                                                                int64_t limit, bool keys = false);

// What a walk over every page keeps of each record, held compactly: its
// code, name, zone and creation time, what the project list and the project
// switch read of it.
class WalkedProjects {
 public:
  WalkedProjects();
  void Add(const ProjectRecord& r);
  size_t size() const { return rows_.size(); }
  // Record `i` with those four fields.
  ProjectRecord Record(size_t i) const;
  std::string_view Code(size_t i) const { return rows_.At(i, 0); }
  std::string_view Name(size_t i) const { return rows_.At(i, 1); }
  std::string_view CreateTime(size_t i) const { return rows_.At(i, 3); }
  size_t Bytes() const { return rows_.Bytes(); }

 private:
  output::TextRows rows_;
};

// Every page from page 1 with kProjectListAPIMaxLimit, in the server's order.
// Stops when the records reach the page's total, or a page comes back empty
// or with the very records of the page before (each record's key the same;
// those are not taken again); a page shorter than the limit goes on. The
// first failing page is the result; a walk past the bounds of
// project/page_walk.h (the records kept, their memory with the keys of the
// page before) is 99999 "project list: <bound>".
tl::expected<WalkedProjects, codes::CliError> FetchAllProjectRecords(const PageSource& source,
                                                                     const std::string& keyword,
                                                                     const std::string& role_codes);

// Whether a record of this code and name passes q.ID and q.Name (contained,
// case-sensitive; an empty filter passes all).
bool PassesProjectListFilters(std::string_view code, std::string_view name, const ListQuery& q);
// Records whose code contains q.ID and name contains q.Name (case-sensitive).
std::vector<ProjectRecord> ApplyProjectListFilters(std::vector<ProjectRecord> records, const ListQuery& q);
// The records `order` names (indexes into `records`), newest first by
// createTime text (byte order, descending), empty texts last, records of one
// text in the order given.
void SortByCreateTime(const WalkedProjects& records, std::vector<uint32_t>& order);

struct ListResult {
  std::vector<ProjectRecord> Records;
  int64_t Total = 0;
};

// Both filters set: every page without keyword, filtered, ordered and paged
// locally, total = filtered count. Otherwise: the server page `Page` with the
// keyword, filtered locally, total = the server's total.
tl::expected<ListResult, codes::CliError> QueryProjectList(const PageSource& source, const ListQuery& q);

}  // namespace project
