/*
 * Answers project-list queries from a PageSource, a function that returns one server page. With at
 * most one of the ID and name filters set, QueryProjectList asks for a single page; with both it
 * lets FetchAllProjectRecords walk the pages into a compact WalkedProjects, then filters, sorts
 * and cuts the wanted page through a list of indexes. ClientPageSource binds the source to
 * FetchProjectListPage, which makes the platform request. An error at any step is returned in
 * place of a partial list.
 */
#include "project/list_query.h"

#include <algorithm>
#include <map>

#include "client/client.h"
#include "client/list_reader.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "platform/keyed_hash.h"
#include "project/page_walk.h"

namespace project {

const std::vector<std::string>& ValidProjectListRoles() {
  static const std::vector<std::string> roles = {"leader", "manager", "analyst&visitor", "participant"};
  return roles;
}

bool IsValidProjectListRole(std::string_view role) {
  const auto& roles = ValidProjectListRoles();
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// An empty result makes FetchProjectListPage send no role filter, so an unknown role widens the
// list instead of emptying it. A caller that wants such a role refused has to ask
// IsValidProjectListRole first.
std::string ProjectListRoleCodes(std::string_view role) {
  static const std::map<std::string, std::string, std::less<>> codes = {
      {"leader", "project:leader,pm:leader"},
      {"manager", "project:manager,pm:manager"},
      {"analyst&visitor", "project:visitor,project:analyst,pm:visitor,pm:analyst"},
      {"participant", "project:visitor,project:analyst,pm:visitor,pm:analyst"},
  };
  auto it = codes.find(role);
  return it == codes.end() ? std::string() : it->second;
}

tl::expected<ProjectPage, codes::CliError> FetchProjectListPage(client::Client& c, const std::string& zone,
                                                                const std::string& keyword,
                                                                const std::string& role_codes, int64_t page,
                                                                int64_t limit, bool keys) {
  client::Query q;
  q["page"] = {std::to_string(page)};
  q["limit"] = {std::to_string(limit)};
  q["keyword"] = {keyword};
  if (!role_codes.empty()) q["currentDomainUser.roleCodes"] = {role_codes};
  // The records become project records as they are read.
  ProjectPage got;
  // The first callback fills `got` record by record; the second empties it, dropping records and
  // keys together so that the two lists stay in step.
  client::ListReader records(
      {"records"},
      [&](jsonv::Value&& v) -> tl::expected<void, std::string> {
        VORN_TRY_ASSIGN(auto rec, DecodeProjectRecord(v));
        // The key covers the whole JSON record, including members that the decoded record does not
        // hold. It is added just before its record, so Keys[i] belongs to Records[i].
        if (keys) got.Keys.push_back(platform::KeyedHash(jsonv::Write(v)));
        got.Records.push_back(std::move(rec));
        return {};
      },
      [&] { got = ProjectPage{}; });
  const client::AnswerBounds bounds = keys && page > 1 ? kLaterPageBounds : client::AnswerBounds{};
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "project"), "GET", "/api/project/vornProject/userPageProjects",
                                  {client::WithQuery(std::move(q)), client::WithDomain(), client::WithDomainZone(zone),
                                   client::WithIdempotent(true), client::WithAnswerBounds(bounds),
                                   records.Take()}));
  // The rest of `data` (its shape and total), the records left out of it.
  auto rest = records.Finish(resp).and_then(
      [&] { return resp.Data ? DecodeProjectPage(*resp.Data) : tl::expected<ProjectPage, std::string>(); });
  if (!rest) {
    return tl::unexpected(
        codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal project list: " + rest.error())));
  }
  // The records are already in `got`, so the total is all that is taken from the rest.
  got.Total = rest->Total;
  return got;
}

// The client is captured by reference and must outlive the returned source; the zone is held by
// value.
PageSource ClientPageSource(client::Client& c, std::string zone) {
  return [&c, zone = std::move(zone)](const std::string& keyword, const std::string& role_codes, int64_t page,
                                      int64_t limit, bool keys) {
    return FetchProjectListPage(c, zone, keyword, role_codes, page, limit, keys);
  };
}

namespace {

codes::CliError WalkFailure(const std::string& error) {
  return codes::New(codes::kSystemError, codes::ErrorDetail("project list: " + error));
}

// The order is fixed: WalkedProjects reads code, name and creation time as columns 0, 1 and 3, so
// moving a field here means changing those accessors too.
constexpr output::TextFields<ProjectRecord, 4> kWalkedFields = {&ProjectRecord::Code, &ProjectRecord::Name,
                                                                &ProjectRecord::Zone, &ProjectRecord::CreateTime};

}  // namespace

WalkedProjects::WalkedProjects() : rows_(kWalkedFields.size()) {}

void WalkedProjects::Add(const ProjectRecord& r) { output::AddItem(rows_, r, kWalkedFields); }

ProjectRecord WalkedProjects::Record(size_t i) const { return output::ItemAt(rows_, i, kWalkedFields); }

tl::expected<WalkedProjects, codes::CliError> FetchAllProjectRecords(const PageSource& source,
                                                                     const std::string& keyword,
                                                                     const std::string& role_codes) {
  WalkedProjects all;
  WalkBudget budget;
  // A page may hold fewer records than asked for (a server keeps its own
  // largest page size), so only the total, an empty page or a page that
  // repeats the one before (each record's key the same) ends the walk; the
  // walk's bounds fail it.
  std::vector<uint64_t> previous;
  for (int64_t page = 1;; ++page) {
    if (auto ok = budget.Ask(); !ok) return tl::unexpected(WalkFailure(ok.error()));
    VORN_TRY_ASSIGN(auto got, source(keyword, role_codes, page, kProjectListAPIMaxLimit, true));
    // The size comparison matters for a source that returns no keys: two empty key lists would
    // compare equal and end the walk at page 2.
    if (got.Records.empty() || (page > 1 && got.Keys.size() == got.Records.size() && got.Keys == previous)) break;
    // The count is charged before the copy, so a page that breaks the bound is never added.
    if (auto ok = budget.Keep(got.Records.size()); !ok) return tl::unexpected(WalkFailure(ok.error()));
    for (const ProjectRecord& r : got.Records) all.Add(r);
    const size_t held = all.Bytes() + got.Keys.capacity() * sizeof(uint64_t);
    if (auto ok = WalkBudget::Hold(held); !ok) return tl::unexpected(WalkFailure(ok.error()));
    // With a total of 250 and full pages of 100, the walk ends after the third page without asking
    // for a fourth.
    if (static_cast<int64_t>(all.size()) >= got.Total) break;
    previous = std::move(got.Keys);
  }
  return all;
}

bool PassesProjectListFilters(std::string_view code, std::string_view name, const ListQuery& q) {
  if (!q.ID.empty() && code.find(q.ID) == std::string_view::npos) return false;
  return q.Name.empty() || name.find(q.Name) != std::string_view::npos;
}

std::vector<ProjectRecord> ApplyProjectListFilters(std::vector<ProjectRecord> records, const ListQuery& q) {
  if (q.ID.empty() && q.Name.empty()) return records;
  std::vector<ProjectRecord> out;
  for (auto& r : records) {
    if (PassesProjectListFilters(r.Code, r.Name, q)) out.push_back(std::move(r));
  }
  return out;
}

// Indexes are sorted rather than records, so the compact rows stay where they are.
void SortByCreateTime(const WalkedProjects& records, std::vector<uint32_t>& order) {
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return records.CreateTime(a) > records.CreateTime(b); });
}

tl::expected<ListResult, codes::CliError> QueryProjectList(const PageSource& source, const ListQuery& q) {
  std::string keyword;
  // One keyword cannot carry two filters, so it stays empty when both are set and the matching is
  // done locally.
  if (q.ID.empty() || q.Name.empty()) keyword = !q.Name.empty() ? q.Name : q.ID;
  const std::string role_codes = ProjectListRoleCodes(q.Role);

  ListResult out;
  if (!q.ID.empty() && !q.Name.empty()) {
    VORN_TRY_ASSIGN(const auto all, FetchAllProjectRecords(source, "", role_codes));
    std::vector<uint32_t> order;
    for (size_t i = 0; i < all.size(); ++i) {
      if (PassesProjectListFilters(all.Code(i), all.Name(i), q)) order.push_back(static_cast<uint32_t>(i));
    }
    SortByCreateTime(all, order);
    out.Total = static_cast<int64_t>(order.size());
    // Page 3 of size 20 over 45 matches gives start 40 and end min(60, 45) = 45, so five records.
    // Page 4 starts at 60 and returns no records but still the total of 45; page 0 gives start -20
    // and ends the same way.
    const int64_t start = (q.Page - 1) * q.PageSize;
    if (start < 0 || start >= out.Total) return out;
    const int64_t end = std::min(q.Page * q.PageSize, out.Total);
    for (int64_t k = start; k < end; ++k) out.Records.push_back(all.Record(order[static_cast<size_t>(k)]));
    return out;
  }
  VORN_TRY_ASSIGN(auto page, source(keyword, role_codes, q.Page, q.PageSize, false));
  out.Total = page.Total;
  // Filtering can shorten the page while Total stays the server's count, so a page with fewer
  // records than PageSize does not mean the list has ended. The server's order is kept.
  out.Records = ApplyProjectListFilters(std::move(page.Records), q);
  return out;
}

}  // namespace project
