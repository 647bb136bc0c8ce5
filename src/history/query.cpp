/*
 * Lists history records, looks one up by id and shapes both as JSON. RunList checks the query
 * before it opens the store, then fills a ListResult in limit or paged mode; RunGet asks for a
 * single record. Each call opens its own store, and store errors go through StoreFailure, which
 * joins the message to the code the caller picks.
 */
#include "history/query.h"
#include "codes/names.h"
#include "codes/try.h"
#include "timefmt/timefmt.h"

#include <utility>

namespace history {
namespace {

codes::CliError StoreFailure(int code, const Error& e) { return codes::New(code, codes::ErrorDetail(e.message)); }

}  // namespace

tl::expected<void, codes::CliError> ValidateListQuery(const ListQuery& q) {
  // What counts is that the flags were given, not their values: --limit with --page 1 is refused
  // although 1 is the default.
  if (q.limit_set && (q.page_set || q.page_size_set)) {
    return tl::unexpected(
        codes::New(codes::kHistoryLimitWithPage, codes::ErrorDetail("--limit and --page/--page-size are mutually exclusive")));
  }
  // Empty passes as no status given. The comparison is exact, so "Success" is refused.
  if (!q.status.empty() && q.status != "success" && q.status != "failed") {
    return tl::unexpected(codes::New(codes::kHistoryBadStatus, codes::ErrorDetail("--status must be 'success' or 'failed'")));
  }
  return {};
}

std::string NormalizeSince(const std::string& since) {
  if (auto local = timefmt::RFC3339ToLocal(since)) return *local;
  return since;
}

tl::expected<ListResult, codes::CliError> RunList(const std::string& db_path, const ListQuery& q) {
  VORN_TRY(ValidateListQuery(q));
  // The clamps serve paged mode; q.limit goes to the store as it is.
  int64_t page_size = q.page_size;
  if (page_size < 1) page_size = kDefaultPageSize;
  if (page_size > kMaxPageSize) page_size = kMaxPageSize;
  const int64_t page = q.page < 1 ? 1 : q.page;
  const std::string since = NormalizeSince(q.since);

  auto store = Store::Open(db_path);
  if (!store) return tl::unexpected(StoreFailure(codes::kHistoryListFailed, store.error()));

  ListResult out;
  if (q.limit_set) {
    auto rows = store->List(q.limit, q.status, since);
    if (!rows) return tl::unexpected(StoreFailure(codes::kHistoryListFailed, rows.error()));
    out.records = std::move(*rows);
    out.limit_mode = true;
    // In limit mode the total is the number of rows returned, while paged mode takes the total the
    // store reports.
    out.total = static_cast<int64_t>(out.records.size());
    out.meta_page = 1;
    out.meta_page_size = kDefaultPageSize;
  } else {
    auto rows = store->ListPaged(page, page_size, q.status, since);
    if (!rows) return tl::unexpected(StoreFailure(codes::kHistoryListFailed, rows.error()));
    out.records = std::move(rows->records);
    out.total = rows->total;
    out.page = page;
    out.page_size = page_size;
    out.meta_page = page;
    out.meta_page_size = page_size;
  }
  out.meta_total = out.total;
  (void)store->Close();
  return out;
}

tl::expected<Record, codes::CliError> RunGet(const std::string& db_path, const std::string& request_id) {
  auto store = Store::Open(db_path);
  if (!store) return tl::unexpected(StoreFailure(codes::kHistoryRecordNotFound, store.error()));
  // The result is kept in rec so that the store is closed before any of the three returns below.
  auto rec = store->Get(request_id);
  (void)store->Close();
  if (rec) return std::move(*rec);
  // Both failures carry the same code, so the data alone tells a missing record from a store
  // error.
  if (rec.error().IsNotFound()) {
    jsonv::Object data = jsonv::Object::Map();
    data.set("error", "history record not found");
    data.set("request_id", request_id);
    return tl::unexpected(codes::New(codes::kHistoryRecordNotFound, jsonv::Value(std::move(data))));
  }
  return tl::unexpected(StoreFailure(codes::kHistoryRecordNotFound, rec.error()));
}

jsonv::Value RecordJSON(const Record& r) {
  jsonv::Object o = jsonv::Object::Record();
  o.set("request_id", r.request_id);
  o.set("command", r.command);
  o.set("exit_code", jsonv::Value(static_cast<long long>(r.exit_code)));
  o.set("executed_at", r.executed_at);
  o.set("status", r.status);
  o.set_omitempty("summary", r.summary);
  o.set_omitempty("output_snippet", r.output_snippet);
  return o;
}

jsonv::Value ListJSON(const ListResult& r) {
  jsonv::Array records;
  records.reserve(r.records.size());
  for (const auto& rec : r.records) records.push_back(RecordJSON(rec));
  jsonv::Object o = jsonv::Object::Record();
  o.set("records", std::move(records));
  // These are not the meta_ fields: a limit-mode listing writes 0 for page and page_size, while
  // meta_page and meta_page_size hold 1 and 20.
  o.set("page", jsonv::Value(static_cast<long long>(r.page)));
  o.set("page_size", jsonv::Value(static_cast<long long>(r.page_size)));
  o.set("total", jsonv::Value(static_cast<long long>(r.total)));
  return o;
}

}  // namespace history
