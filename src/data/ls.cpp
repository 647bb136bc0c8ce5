/*
 * Turns the paths of a listing into one query and the answer into an outcome with a payload, a
 * table and separate records. RunLs drives it: BuildLsQuery makes a parent and a name pattern per
 * path, PathResolver hands the page's records to a sink, and RecordLongOrName makes an entry of
 * each. The table closure reads nothing but the finished payload and the form it was made for.
 */
#include "data/ls.h"

#include <ostream>

#include "codes/names.h"
#include "config/config.h"
#include "data/path.h"
#include "data/values.h"
#include "jsonv/members.h"
#include "output/table.h"
#include "output/width.h"
#include "params/accessors.h"
#include "params/text.h"

namespace data {

jsonv::Value RecordLongOrName(bool long_form, const MetaQueryRecord& r) {
  const bool dir = r.DataType.value == kDataTypeDirectory;
  // A directory is named by MenuName, a file by Name, so the sink in RunLs has to ask for both
  // fields.
  const std::string& name = dir ? r.MenuName : r.Name;
  jsonv::Object e;  // a map: written with sorted keys
  e.members().reserve(long_form ? 8 : 2);
  e.set("name", name);
  e.set("is_directory", dir);
  if (!long_form) return jsonv::Value(std::move(e));
  std::string parent = r.MenuPath;
  // Keeps the join to a single slash: "/Files/" and "a.txt" give "/Files/a.txt". A MenuPath of "/"
  // becomes empty here and leaves the bare name as the path.
  if (!parent.empty() && parent.back() == '/') parent.pop_back();
  e.set("path", parent.empty() ? name : parent + "/" + name);
  // The null is what makes LongListingRows draw "-" for a directory.
  e.set("size", dir ? jsonv::Value() : jsonv::Value(static_cast<long long>(r.FileSize.value)));
  e.set("create_time", r.CreateTime);
  // The names cross over here: entity_id comes from SampleID, while sample_id comes from
  // SampleNum.
  e.set("entity_id", r.SampleID);
  e.set("sn", r.SnID);
  e.set("sample_id", r.SampleNum);
  return jsonv::Value(std::move(e));
}

LsQuery BuildLsQuery(const std::string& cwd, const std::vector<std::string>& paths) {
  LsQuery q;
  for (const auto& p : paths) {
    std::string resolved = CdLike(cwd, p);
    if (!resolved.empty() && resolved.back() == '/') resolved.pop_back();
    // A path that resolves to "/" lost its only character above, so it lists /Files.
    if (resolved.empty()) resolved = kRootPath;
    // "/Files/a*.txt" splits into "/Files" and "a*.txt"; "/Files" itself gives an empty parent and
    // the name "Files". The three vectors grow together, so one index means the same path in each.
    auto [parent, base] = SplitParentBasename(resolved);
    q.parents.push_back(std::move(parent));
    q.patterns.push_back(WildcardToRegex(base));
    q.resolved.push_back(std::move(resolved));
  }
  return q;
}

namespace {

std::string Text(const jsonv::Object& e, const char* key) { return jsonv::TextOf(e, key); }

std::string Dash(std::string s) { return s.empty() ? "-" : s; }

}  // namespace

std::vector<output::Row> LongListingRows(const jsonv::Array& items) {
  std::vector<output::Row> rows;
  for (const auto& it : items) {
    if (!it.is_object()) continue;
    const jsonv::Object& e = it.as_object();
    const jsonv::Value* size = e.find("size");
    std::string size_text = size && size->is_int() ? BytesToHumanReadable(size->as_int()) : "-";
    // The cells must stay in the order of LongListingHeaders, as nothing else ties a cell to its
    // column.
    rows.push_back({Text(e, "name"), Text(e, "path"), size_text, Text(e, "create_time"), Dash(Text(e, "entity_id")),
                    Dash(Text(e, "sn")), Dash(Text(e, "sample_id"))});
  }
  return rows;
}

output::TableFunc RenderDataLsTable(bool long_form) {
  return [long_form](std::ostream& w, const jsonv::Value& payload) -> output::EmitResult {
    if (!payload.is_object()) {
      w << params::TextForm(payload) << "\n";
      return {};
    }
    const jsonv::Value* items = payload.get("items");
    // RunLs stores null for an empty page, which ends here, before the paging hint is written.
    if (!items || !items->is_array() || items->as_array().empty()) {
      w << "\n";
      return {};
    }
    if (!long_form) {
      for (const auto& it : items->as_array()) {
        if (!it.is_object()) continue;
        const jsonv::Value* n = it.get("name");
        // The name is sanitized before the colour codes are put round it, so the codes themselves
        // do not pass through SanitizeText.
        std::string name = text::SanitizeText(n && n->is_string() ? std::string_view(n->as_string()) : "", text::Keep::Line);
        const jsonv::Value* dir = it.get("is_directory");
        if (dir && dir->is_bool() && dir->as_bool()) {
          w << "\x1b[34m" << name << "\x1b[0m\n";
        } else {
          w << name << "\n";
        }
      }
    } else {
      output::ListTableConfig cfg;
      cfg.Headers = LongListingHeaders();
      output::RenderListTable(w, cfg, LongListingRows(items->as_array()));
    }
    w << params::PaginationHint(payload);
    return {};
  };
}

tl::expected<output::Outcome, codes::Error> RunLs(config::Config* cfg, client::Client& http, const LsOptions& o) {
  // A null cfg counts as an empty stored directory, so relative paths then start at /Files.
  const std::string cwd = CurrentDataDir(cfg ? cfg->DataCwd : std::string());
  const int64_t page = ClampPage(o.page);
  // The clamped numbers go to the query, the payload and the pagination alike: a requested size of
  // 500 is sent and reported as 200.
  const int64_t size = ClampPageSize(o.page_size);
  LsQuery q = BuildLsQuery(cwd, o.paths);
  std::vector<SortEntry> sort = {{o.by_size ? "fileSize" : "createTime", "DESC"}};

  // Each record becomes its entries as it is decoded: the page's records
  // never stand in memory all at once.
  jsonv::Array entries;
  jsonv::Array records;
  RecordSink into;
  into.each = [&](MetaQueryRecord&& r) {
    jsonv::Value e = RecordLongOrName(o.long_form, r);
    if (o.long_form) {
      // The entry is copied here because the same value is moved into entries below.
      records.push_back(e);
    } else {
      jsonv::Object only;
      only.members().reserve(1);
      only.set("name", *e.get("name"));
      records.emplace_back(std::move(only));
    }
    entries.push_back(std::move(e));
  };
  // When the answer is read again, its records arrive from the start; without clearing both lists
  // they would be listed twice.
  into.restart = [&] {
    entries.clear();
    records.clear();
  };
  // These must cover each text field RecordLongOrName reads for the chosen form. A text column
  // added there but not here may come out empty.
  into.fields = {&MetaQueryRecord::Name, &MetaQueryRecord::MenuName};
  if (o.long_form) {
    into.fields.insert(into.fields.end(), {&MetaQueryRecord::MenuPath, &MetaQueryRecord::CreateTime,
                                           &MetaQueryRecord::SampleID, &MetaQueryRecord::SnID,
                                           &MetaQueryRecord::SampleNum});
  }
  PathResolver resolver(cfg, http);
  auto result = resolver.QueryChildrenMulti(q.parents, q.patterns, sort, page, size, &into);
  if (!result) return tl::unexpected(codes::Error(codes::New(codes::kListFailed, codes::ErrorDetail(result.error().Error()))));
  entries.shrink_to_fit();
  records.shrink_to_fit();

  // Counted before entries is moved into the payload, since the count is needed again for the
  // summary.
  const auto n = static_cast<int64_t>(entries.size());
  // A total of 0 falls back to the entries on this page: 3 entries with a total of 0 report 3.
  const int64_t total = result->total != 0 ? result->total : n;

  jsonv::Object payload;
  payload.set("items", entries.empty() ? jsonv::Value() : jsonv::Value(std::move(entries)));
  if (q.resolved.size() == 1) {
    payload.set("path", q.resolved.front());
  } else {
    payload.set("query_count", jsonv::Value(static_cast<long long>(q.resolved.size())));
  }
  payload.set("page", jsonv::Value(static_cast<long long>(page)));
  payload.set("page_size", jsonv::Value(static_cast<long long>(size)));
  payload.set("total", jsonv::Value(static_cast<long long>(total)));

  return output::Outcome{jsonv::Value(std::move(payload)),
                         {output::WithExitCode(0), output::WithPagination(page, size, total),
                          output::WithTable(RenderDataLsTable(o.long_form)),
                          output::WithRecords(jsonv::Value(std::move(records))), output::WithSummary(n, n, 0)}};
}

}  // namespace data
