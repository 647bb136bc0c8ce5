/*
 * Looks up remote objects by posting metadata queries and handing back the records that match. A
 * lookup fills a MetaQueryBody and passes it to Send, or to SendForOne where a single record is
 * wanted. Records travel back through a RecordSink while the answer is read; the return value of
 * Send is just the total. The resolver keeps a pointer to the configuration and a reference to the
 * client, so both must outlive it, and project and zone are read from the configuration anew for a
 * query.
 */
#include "data/query.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/path.h"

namespace data {
namespace {

codes::CliError Detail(int code, std::initializer_list<std::pair<const char*, std::string>> kv) {
  jsonv::Object m;
  for (const auto& [k, v] : kv) m.set(k, v);
  return codes::New(code, jsonv::Value(std::move(m)));
}

}  // namespace

std::string PathResolver::Project() const { return cfg_ ? cfg_->CurrentProject : std::string(); }
std::string PathResolver::ZoneCode() const { return cfg_ ? cfg_->CurrentZoneCode() : std::string(); }

tl::expected<int64_t, QueryError> PathResolver::Send(const MetaQueryBody& body, int64_t page, int64_t limit,
                                                     const std::string& domain_project,
                                                     const std::string& domain_zone, const RecordSink& into) const {
  // Each record is decoded and handed on while the answer is read (or from
  // the decoded answer after it); the first that does not decode fails the
  // page.
  MetaPageReader reader(into);
  // Paging goes into the query string, the filters into the body. The POST only reads, hence the
  // idempotent mark. reader.Option() ties the reader to this request, so the reader has to live
  // until Finish below.
  std::vector<client::Option> opts = {
      client::WithBody(body.ToJSON()),
      client::WithQuery({{"page", {std::to_string(page)}}, {"limit", {std::to_string(limit)}}}),
      client::WithDomain(),
      client::WithIdempotent(true),
      reader.Option(),
  };
  // An empty argument adds no option at all, which leaves the domain to the client's own choice.
  if (!domain_project.empty()) opts.push_back(client::WithDomainProject(domain_project));
  if (!domain_zone.empty()) opts.push_back(client::WithDomainZone(domain_zone));
  VORN_TRY_ASSIGN(auto resp, http_.Do(client::WithModule({}, "data"), "POST", kMetaQueryPath, opts));
  // Has to follow Do: the records are complete, and a decoding error is known, only once Finish
  // has seen the response. A failed request has already returned above with its own error.
  auto total = reader.Finish(resp);
  if (!total) return tl::unexpected(Detail(codes::kSystemError, {{"error", "unmarshal meta/query: " + total.error()}}));
  return *total;
}

tl::expected<std::optional<MetaQueryRecord>, QueryError> PathResolver::SendForOne(
    const MetaQueryBody& body, const std::string& domain_project, const std::string& domain_zone) const {
  // A server may answer more than the one record asked for: only the first
  // is kept.
  std::optional<MetaQueryRecord> first;
  // The second function drops what was kept so far. Without it a record from before the reset
  // would block the first one handed on afterwards, because of the test on `first`.
  RecordSink into{[&](MetaQueryRecord&& r) {
                    if (!first) first = std::move(r);
                  },
                  [&] { first.reset(); }};
  // The total is dropped, so a caller cannot tell a unique match from the first of several.
  VORN_TRY(Send(body, 1, 1, domain_project, domain_zone, into));
  return first;
}

tl::expected<std::optional<MetaQueryRecord>, QueryError> PathResolver::QueryByMenuPath(
    const std::string& menu_path, const std::string& name, bool by_menu_name, std::optional<int64_t> data_type) const {
  MetaQueryBody b;
  b.ProjectID = Project();
  b.Zone = ZoneCode();
  b.MenuPath = menu_path;
  (by_menu_name ? b.MenuName : b.SearchName) = name;
  b.PreciseQuery = kPreciseQueryYes;
  // Both constants are 0 but still reach the server, since ToJSON writes an optional that is set,
  // whatever its value.
  b.Status = kDataStatusExist;
  b.DelFlag = kDataDelFlagExist;
  b.DataType = data_type;
  return SendForOne(b, "", "");
}

tl::expected<MetaQueryPage, QueryError> PathResolver::QueryChildrenMulti(const std::vector<std::string>& menu_paths,
                                                                         const std::vector<std::string>& name_patterns,
                                                                         const std::vector<SortEntry>& sort_list,
                                                                         int64_t page, int64_t limit,
                                                                         const RecordSink* into) const {
  MetaQueryBody b;
  b.ProjectID = Project();
  b.Zone = ZoneCode();
  // PreciseQuery stays 0 here, which leaves its key out of the body: the names are patterns, not
  // exact names.
  b.MenuPathRegexpMore = menu_paths;
  b.SearchNameRegexpMore = name_patterns;
  b.Status = kDataStatusExist;
  b.DelFlag = kDataDelFlagExist;
  b.SameType = "dir";
  b.SortList = sort_list;
  MetaQueryPage out;
  RecordSink all{[&](MetaQueryRecord&& r) { out.records.push_back(std::move(r)); }, [&] { out.records.clear(); }};
  // With `into`, out.records stays empty and only the total is filled in. On failure the sink may
  // already have been given some records.
  VORN_TRY_ASSIGN(out.total, Send(b, page, limit, "", "", into != nullptr ? *into : all));
  return out;
}

// One trailing slash is dropped before the split: "/a/b/" gives ("/a", "b"). "/" becomes empty
// and, like the root path, gives ("", "Files"). "a" has no slash left to split at and fails.
tl::expected<std::pair<std::string, std::string>, QueryError> PathResolver::SplitRemotePath(const std::string& path) {
  std::string p = path;
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty() || p == kRootPath) return std::pair<std::string, std::string>("", "Files");
  size_t i = p.rfind('/');
  if (i == std::string::npos) {
    return tl::unexpected(Detail(codes::kQueryPathNotFound, {{"error", "invalid path: " + path}, {"path", path}}));
  }
  return std::pair<std::string, std::string>(p.substr(0, i), p.substr(i + 1));
}

tl::expected<MetaQueryRecord, QueryError> PathResolver::QueryByPathInProject(const std::string& path,
                                                                             const std::string& project_id,
                                                                             const std::string& zone) const {
  // Project and zone fall back separately, so a given project can go with the current zone.
  std::string project = project_id.empty() ? Project() : project_id;
  std::string z = zone.empty() ? ZoneCode() : zone;
  VORN_TRY_ASSIGN(auto split, SplitRemotePath(path));
  MetaQueryBody b;
  b.ProjectID = project;
  b.Zone = z;
  b.MenuPath = split.first;
  b.SearchName = split.second;
  b.PreciseQuery = kPreciseQueryYes;
  b.Status = kDataStatusExist;
  b.DelFlag = kDataDelFlagExist;
  // The project and zone of the body are also sent as the domain ones, so both parts of the
  // request name the same place.
  VORN_TRY_ASSIGN(auto first, SendForOne(b, project, z));
  if (!first) {
    return tl::unexpected(
        Detail(codes::kQueryPathNotFound, {{"error", "no file found at path: " + path}, {"path", path}}));
  }
  // Dereferencing gives an lvalue, so without the move the whole record would be copied into the
  // result.
  return std::move(*first);
}

}  // namespace data
