/*
 * Searches remote files and directories by the given criteria and returns one page of matches.
 * BuildFindRequest checks the criteria and builds two objects side by side: the body for the
 * server and an echo of the active filters for the user. RunFind posts the body, has each decoded
 * record turned into a row by FindRow, and assembles the payload with its paging figures.
 * RenderDataFindTable prints that payload as a table. A bad type, size or time ends the command
 * before any request is sent.
 */
#include "data/find.h"

#include <ostream>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/ls.h"
#include "data/page_reader.h"
#include "data/path.h"
#include "data/query.h"
#include "data/values.h"
#include "jsonv/members.h"
#include "output/table.h"
#include "params/accessors.h"
#include "params/json_input.h"
#include "params/text.h"
#include "text/quote.h"

namespace data {
namespace {
codes::CliError Detail(int code, const char* key, const std::string& value) {
  jsonv::Object m;
  m.set(key, value);
  return codes::New(code, jsonv::Value(std::move(m)));
}

// The cast names one integer type, so the same Value constructor is chosen whether int64_t is long
// or long long.
jsonv::Value Int(int64_t v) { return jsonv::Value(static_cast<long long>(v)); }

std::string Text(const jsonv::Object& m, const char* key) { return jsonv::TextOf(m, key); }

}  // namespace

const std::vector<std::string>& FindCriteriaKeys() {
  static const std::vector<std::string> kKeys = {"path",   "type", "name", "size",     "entity", "sample",
                                                 "sn",     "task", "workflow", "user", "time"};
  return kKeys;
}

FindCriteria FindCriteriaFromMerged(const jsonv::Object& merged) {
  FindCriteria c;
  c.path = Text(merged, "path");
  c.type = Text(merged, "type");
  c.name = Text(merged, "name");
  c.size = Text(merged, "size");
  c.entity = Text(merged, "entity");
  c.sample = Text(merged, "sample");
  c.sn = Text(merged, "sn");
  c.task = Text(merged, "task");
  c.workflow = Text(merged, "workflow");
  c.user = Text(merged, "user");
  c.time = Text(merged, "time");
  return c;
}

tl::expected<FindRequest, codes::CliError> BuildFindRequest(const FindCriteria& c, const std::string& cwd,
                                                            const std::string& project, const std::string& zone) {
  FindRequest req;
  const std::string current = CurrentDataDir(cwd);
  // A given path is resolved against the current directory, through the same CdLike that `cd`
  // uses; without one the search starts in the current directory.
  req.start_path = c.path.empty() ? current : CdLike(current, c.path);

  jsonv::Object body;  // a map: the server gets its keys in byte order
  jsonv::Object echo;
  body.set("projectId", project);
  body.set("zone", zone);
  body.set("recursion", Int(1));
  body.set("menuPathRegexpMany", params::TextList({req.start_path}));

  if (!c.type.empty()) {
    if (c.type != "d" && c.type != "f") return tl::unexpected(Detail(codes::kFindBadType, "type", c.type));
    body.set("dataType", Int(c.type == "d" ? kDataTypeDirectory : kDataTypeFile));
    echo.set("type", c.type);
  }

  if (auto names = FilterValues(c.name); !names.empty()) {
    body.set("searchNameRegexpMany", params::TextList(names));  // wildcards go to the server as typed
    echo.set("name", params::TextList(names));
  }
  // One row per id criterion: the option text, its name in the echo, and the body keys for a
  // single value and for a list. The texts are references into `c`, which outlives the array.
  struct Exclusive {
    const std::string& value;
    const char* echo_key;
    const char* single;
    const char* list;
  };
  const Exclusive ids[] = {
      {c.entity, "entity", "sampleId", "sampleIdList"}, {c.sample, "sample", "sampleNum", "sampleNumList"},
      {c.sn, "sn", "snId", "snIdList"},                 {c.task, "task", "taskId", "taskIdList"},
  };
  for (const auto& e : ids) {
    auto vals = FilterValues(e.value);
    if (vals.empty()) continue;
    ProcessExclusiveOption(body, vals, e.single, e.list);
    // A single task id is echoed as text; every other id criterion as a list.
    bool bare = std::string_view(e.echo_key) == "task" && vals.size() == 1;
    echo.set(e.echo_key, bare ? jsonv::Value(vals.front()) : params::TextList(vals));
  }
  if (!c.workflow.empty()) {
    ProcessCoexistentOption(body, c.workflow, "processId", "processVersion", " ");
    echo.set("workflow", c.workflow);
  }
  if (auto users = FilterValues(c.user); !users.empty()) {
    ProcessExclusiveOption(body, users, "creator", "creatorList");
    echo.set("user", params::TextList(users));
  }

  if (!c.size.empty()) {
    auto bytes = HumanReadableToBytes(c.size);
    if (!bytes) return tl::unexpected(Detail(codes::kFindBadSize, "size", c.size));
    // The sign chooses the comparison: "+10" is sent as fileSizeRangeGt, "-10" as fileSizeRangeLt
    // and "10" as fileSizeRangeEq. front() relies on the non-empty check above.
    const char* key = c.size.front() == '+' ? "fileSizeRangeGt"
                      : c.size.front() == '-' ? "fileSizeRangeLt"
                                              : "fileSizeRangeEq";
    body.set(key, Int(*bytes));
    echo.set("size", c.size);
  }

  if (!c.time.empty()) {
    auto range = ParseTimeRange(c.time);
    if (!range) {
      return tl::unexpected(Detail(codes::kFindBadTime, "error", "invalid time range " + text::Quote(c.time) + ": " + range.error()));
    }
    // A range may be open at either end; an empty end is left out of the body rather than sent as
    // an empty text.
    if (!range->start.empty()) body.set("startQueryTime", range->start);
    if (!range->end.empty()) body.set("endQueryTime", range->end);
    echo.set("time", c.time);
  }

  req.body = jsonv::Value(std::move(body));
  req.filters = jsonv::Value(std::move(echo));
  return req;
}

jsonv::Value FindRow(const MetaQueryRecord& r) {
  // A directory's name comes from MenuName and its size is null; a file's come from Name and
  // FileSize.
  const bool dir = r.DataType.value == kDataTypeDirectory;
  jsonv::Object row;
  row.set("name", dir ? r.MenuName : r.Name);
  row.set("path", r.MenuPath);
  row.set("size", dir ? jsonv::Value() : Int(r.FileSize.value));
  row.set("create_time", r.CreateTime);
  // The names cross here: SampleID is shown as entity_id and SampleNum as sample_id, matching the
  // `entity` and `sample` criteria in BuildFindRequest.
  row.set("entity_id", r.SampleID);
  row.set("sn", r.SnID);
  row.set("sample_id", r.SampleNum);
  return jsonv::Value(std::move(row));
}

output::TableFunc RenderDataFindTable() {
  return [](std::ostream& w, const jsonv::Value& payload) -> output::EmitResult {
    // A payload that isn't an object is printed as text; one without rows prints a single blank
    // line, with no headers and no paging hint.
    if (!payload.is_object()) {
      w << params::TextForm(payload) << "\n";
      return {};
    }
    const jsonv::Value* items = payload.get("items");
    std::vector<output::Row> rows;
    if (items && items->is_array()) rows = LongListingRows(items->as_array());
    if (rows.empty()) {
      w << "\n";
      return {};
    }
    output::ListTableConfig cfg;
    cfg.Headers = LongListingHeaders();
    output::RenderListTable(w, cfg, rows);
    w << params::PaginationHint(payload);
    return {};
  };
}

tl::expected<output::Outcome, codes::Error> RunFind(config::Config* cfg, client::Client& http, const FindOptions& o) {
  // `cfg` may be null; the directory, project and zone then start from empty texts.
  const std::string cwd = CurrentDataDir(cfg ? cfg->DataCwd : std::string());
  const std::string project = cfg ? cfg->CurrentProject : std::string();
  const std::string zone = cfg ? cfg->CurrentZoneCode() : std::string();
  VORN_TRY_ASSIGN(auto req, BuildFindRequest(o.criteria, cwd, project, zone));

  // The clamped values go into the query, the payload and the paging option alike, so the user
  // sees what was really asked.
  const int64_t page = ClampPage(o.page);
  const int64_t size = ClampPageSize(o.page_size);
  // Each record becomes its row as it is decoded, as in `data ls`.
  jsonv::Array rows;
  // The first callback adds a row and the second empties `rows`, discarding what was gathered so
  // far. The field list matches the text members FindRow reads, so a new column there concerns
  // this list too.
  RecordSink into{[&](MetaQueryRecord&& r) { rows.push_back(FindRow(r)); }, [&] { rows.clear(); },
                  {&MetaQueryRecord::Name, &MetaQueryRecord::MenuName, &MetaQueryRecord::MenuPath,
                   &MetaQueryRecord::CreateTime, &MetaQueryRecord::SampleID, &MetaQueryRecord::SnID,
                   &MetaQueryRecord::SampleNum}};
  MetaPageReader reader(into);
  auto resp = http.Do(client::WithModule({}, "data"), "POST", kMetaQueryPath,
                      {client::WithBody(req.body),
                       client::WithQuery({{"page", {std::to_string(page)}}, {"limit", {std::to_string(size)}}}),
                       client::WithDomain(), client::WithIdempotent(true), reader.Option()});
  if (!resp) return tl::unexpected(codes::Error(Detail(codes::kFindFailed, "error", resp.error().Error())));
  // The rows are used only once Finish has succeeded; its result is the total to report, separate
  // from the number of rows on this page.
  auto total = reader.Finish(*resp);
  if (!total) {
    return tl::unexpected(
        codes::Error(Detail(codes::kSystemError, "error", "unmarshal data find response: " + total.error())));
  }
  rows.shrink_to_fit();
  // Counted before `rows` is moved into the payload or the records below, after which its size
  // could no longer be relied on.
  const auto n = static_cast<int64_t>(rows.size());

  jsonv::Object payload;
  payload.set("path", req.start_path);
  payload.set("filters", req.filters);
  jsonv::Value records;
  // With ndjson the rows travel as separate records and `items` stays an empty array, so they
  // aren't carried twice.
  if (o.ndjson) {
    records = jsonv::Value(std::move(rows));
    payload.set("items", jsonv::Value(jsonv::Array()));
  } else {
    payload.set("items", jsonv::Value(std::move(rows)));
  }
  payload.set("page", Int(page));
  payload.set("page_size", Int(size));
  payload.set("total", Int(*total));

  return output::Outcome{jsonv::Value(std::move(payload)),
                         {output::WithExitCode(0), output::WithPagination(page, size, *total),
                          output::WithTable(RenderDataFindTable()), output::WithRecords(std::move(records)),
                          output::WithSummary(n, n, 0)}};
}

}  // namespace data
