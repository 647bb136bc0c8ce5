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

tl::expected<MetaQueryPage, QueryError> PathResolver::Send(const MetaQueryBody& body, int64_t page, int64_t limit,
                                                           const std::string& domain_project,
                                                           const std::string& domain_zone,
                                                           const RecordSink* into) const {
  std::vector<client::Option> opts = {
      client::WithBody(body.ToJSON()),
      client::WithQuery({{"page", {std::to_string(page)}}, {"limit", {std::to_string(limit)}}}),
      client::WithDomain(),
      client::WithIdempotent(true),
  };
  if (!domain_project.empty()) opts.push_back(client::WithDomainProject(domain_project));
  if (!domain_zone.empty()) opts.push_back(client::WithDomainZone(domain_zone));
  // With a record sink each record is decoded and handed on while the answer
  // is read; the first that does not decode fails the page as it would have.
  std::optional<std::string> record_error;
  jsonv::ListSink sink;
  RecordDecoder decoder(true);
  bool failed = false;  // the record being read failed
  auto step = [&](RecordDecoder::Step s) {
    switch (s) {
      case RecordDecoder::Step::Ok: break;
      case RecordDecoder::Step::Failed: failed = true; break;
      case RecordDecoder::Step::Repeated: sink.give_up = true; break;
    }
  };
  if (into != nullptr) {
    sink.path = {"data", "records"};
    sink.each = [&](jsonv::Value&& v) {
      if (record_error) return;
      MetaQueryRecord rec;
      if (auto ok = FromJSON(v, rec); !ok) {
        record_error = ok.error();
        return;
      }
      into->each(std::move(rec));
    };
    sink.open = [&] {
      if (record_error) return false;
      decoder.Begin();
      failed = false;
      return true;
    };
    decoder.Keep(into->fields);
    sink.member = [&](std::string_view key, jsonv::Value&& v) { step(decoder.Member(key, std::move(v))); };
    sink.member_text = [&](std::string_view key, std::string_view text) { step(decoder.Text(key, text)); };
    sink.close = [&] {
      if (sink.give_up) return;
      if (failed) {
        record_error = decoder.error();
      } else {
        into->each(decoder.Finish());
      }
    };
    sink.restart = [&] {
      record_error.reset();
      into->restart();
    };
    opts.push_back(client::WithListSink(&sink));
  }
  auto fail = [](const std::string& why) {
    return tl::unexpected(Detail(codes::kSystemError, {{"error", "unmarshal meta/query: " + why}}));
  };
  VORN_TRY_ASSIGN(auto resp, http_.Do(client::WithModule({}, "data"), "POST", kMetaQueryPath, opts));
  if (into != nullptr && sink.lists == 1 && record_error) return fail(*record_error);
  MetaQueryPage out;
  if (auto ok = resp.UnmarshalData(out); !ok) return fail(ok.error());
  if (into != nullptr) {
    if (sink.lists != 1) {
      into->restart();
      for (auto& r : out.records) into->each(std::move(r));
    }
    out.records.clear();
  }
  return out;
}

tl::expected<std::optional<MetaQueryRecord>, QueryError> PathResolver::QueryByMenuPath(
    const std::string& menu_path, const std::string& name, bool by_menu_name, std::optional<int64_t> data_type) const {
  MetaQueryBody b;
  b.ProjectID = Project();
  b.Zone = ZoneCode();
  b.MenuPath = menu_path;
  (by_menu_name ? b.MenuName : b.SearchName) = name;
  b.PreciseQuery = kPreciseQueryYes;
  b.Status = kDataStatusExist;
  b.DelFlag = kDataDelFlagExist;
  b.DataType = data_type;
  VORN_TRY_ASSIGN(auto page, Send(b, 1, 1, "", ""));
  if (page.records.empty()) return std::optional<MetaQueryRecord>();
  return std::optional<MetaQueryRecord>(std::move(page.records.front()));
}

tl::expected<MetaQueryPage, QueryError> PathResolver::QueryChildrenMulti(const std::vector<std::string>& menu_paths,
                                                                         const std::vector<std::string>& name_patterns,
                                                                         const std::vector<SortEntry>& sort_list,
                                                                         int64_t page, int64_t limit,
                                                                         const RecordSink* into) const {
  MetaQueryBody b;
  b.ProjectID = Project();
  b.Zone = ZoneCode();
  b.MenuPathRegexpMore = menu_paths;
  b.SearchNameRegexpMore = name_patterns;
  b.Status = kDataStatusExist;
  b.DelFlag = kDataDelFlagExist;
  b.SameType = "dir";
  b.SortList = sort_list;
  return Send(b, page, limit, "", "", into);
}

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
  VORN_TRY_ASSIGN(auto page, Send(b, 1, 1, project, z));
  if (page.records.empty()) {
    return tl::unexpected(
        Detail(codes::kQueryPathNotFound, {{"error", "no file found at path: " + path}, {"path", path}}));
  }
  return std::move(page.records.front());
}

}  // namespace data
