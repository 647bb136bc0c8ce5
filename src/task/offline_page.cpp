/*
 * Fetches one page of records over HTTP and turns the answer into three counters and a list of raw
 * record values. FetchOfflinePage sends the request and hands the parsed body to
 * DecodeOfflinePage, which moves the records out of the tree it was given; that is why the body
 * passes by value. A null body, or a missing or null "result", gives the same zeroed page as an
 * empty response.
 */
#include "task/offline_page.h"

#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"

namespace task {


tl::expected<OfflinePage, std::string> DecodeOfflinePage(jsonv::Value body) {
  OfflinePage page;
  if (body.is_null()) return page;
  VORN_TRY(jsonv::AsObject(body, "(answer)"));
  jsonv::Value* result = body.as_object().find("result");
  if (result == nullptr || result->is_null()) return page;
  VORN_TRY(jsonv::AsObject(*result, "result"));
  jsonv::Object& r = result->as_object();
  if (jsonv::Value* records = r.find("records"); records != nullptr && !records->is_null()) {
    if (!records->is_array()) return tl::unexpected(jsonv::Mismatch(*records, "records", "array"));
    // The count is checked before the array is moved, so an oversized page is refused whole rather
    // than cut short.
    VORN_TRY(jsonv::CheckPageRecords(records->as_array().size()));
    page.records = std::move(records->as_array());
  }
  VORN_TRY(jsonv::ReadInt(r, "total", page.total));
  VORN_TRY(jsonv::ReadInt(r, "current", page.current));
  VORN_TRY(jsonv::ReadInt(r, "pages", page.pages));
  return page;
}

tl::expected<OfflinePage, codes::CliError> FetchOfflinePage(client::Client& http, const client::Query& query) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "GET", kOfflinePagePath,
                                      {client::WithQuery(query), client::WithDomain(), client::WithIdempotent(true)}));
  if (resp.RawBody.empty()) return OfflinePage{};
  auto page = resp.ParseBody().and_then([](jsonv::Value* body) { return DecodeOfflinePage(std::move(*body)); });
  if (!page) {
    return tl::unexpected(
        codes::New(codes::kTaskListFailed, codes::ErrorDetail("unmarshal offline page: " + page.error())));
  }
  return std::move(*page);
}

}  // namespace task
