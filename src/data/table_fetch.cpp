/*
 * Asks the platform for table lists, columns and record pages and returns them decoded. A failed
 * request passes on the client's error unchanged, while an answer that cannot be decoded becomes
 * an error with the code of that operation. The look-up by name rests on the merged list, which
 * needs both list calls to succeed: the user list is asked first, and a failure there ends the
 * work before the built-in list is requested.
 */
#include "data/table_fetch.h"

#include "codes/names.h"
#include "codes/try.h"
#include "data/table_entries.h"
#include "jsonv/members.h"

namespace data {
namespace {

tl::expected<client::Response, codes::CliError> Get(client::Client& c, const std::string& path, client::Query q) {
  return c.Do(client::WithModule({}, "data"), "GET", path,
              {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)});
}

// The pointer leads into `r` and is valid only while that response lives. DecodeTableList moves
// the entries out through it, so the data can be decoded once.
jsonv::Value* DataOf(client::Response& r) { return r.Data ? &*r.Data : nullptr; }

// `what` names the answer and `reason` is the decoder's text, giving details such as "unmarshal
// excel list: json: ...".
codes::CliError Unmarshal(int code, const std::string& what, const std::string& reason) {
  return codes::New(code, codes::ErrorDetail("unmarshal " + what + ": " + reason));
}

}  // namespace

tl::expected<jsonv::Array, codes::CliError> FetchExcelList(client::Client& c, const std::string& project_id,
                                                          const std::string& name) {
  // The sort order is JSON text inside a query value, so its quotes and brackets must stay valid
  // JSON.
  client::Query q{{"projectId", {project_id}}, {"type", {"0"}}, {"sorts", {R"([["ct","desc"]])"}}};
  if (!name.empty()) q["name"] = {name};
  VORN_TRY_ASSIGN(auto r, Get(c, "/api/data/vornExcel/excelList/cli", std::move(q)));
  auto list = DecodeTableList(DataOf(r));
  if (!list) return tl::unexpected(Unmarshal(codes::kTableListFailed, "excel list", list.error()));
  return std::move(*list);
}

tl::expected<jsonv::Array, codes::CliError> FetchInnerExcelList(client::Client& c, const std::string& project_id) {
  VORN_TRY_ASSIGN(auto r, Get(c, "/api/data/vornExcel/excelListInner", client::Query{{"projectId", {project_id}}}));
  auto list = DecodeTableList(DataOf(r)).and_then([](jsonv::Array nodes) -> tl::expected<jsonv::Array, std::string> {
    jsonv::Array flat = FlattenExcelTree(std::move(nodes));
    // Checked again because DecodeTableList counted only the top-level nodes: a single root with
    // many children passes there as 1 and can exceed the limit once flattened.
    VORN_TRY(jsonv::CheckPageRecords(flat.size()));
    return flat;
  });
  if (!list) return tl::unexpected(Unmarshal(codes::kTableListFailed, "inner excel list", list.error()));
  return std::move(*list);
}

tl::expected<jsonv::Array, codes::CliError> FetchMergedTables(client::Client& c, const std::string& project_id,
                                                             const std::string& name) {
  VORN_TRY_ASSIGN(auto user, FetchExcelList(c, project_id, name));
  // The name filter goes only to the user list; built-in tables come back unfiltered, so the
  // merged list can hold names that do not match.
  VORN_TRY_ASSIGN(auto inner, FetchInnerExcelList(c, project_id));
  return MergeExcelLists(user, inner);
}

tl::expected<std::string, codes::CliError> GetExcelIDByExactName(client::Client& c, const std::string& project_id,
                                                                 const std::string& name) {
  VORN_TRY_ASSIGN(auto merged, FetchMergedTables(c, project_id, name));
  const jsonv::Value* match = nullptr;
  int matches = 0;
  for (const auto& e : merged) {
    // Compared here byte for byte, since the merged list also holds other names. Letter case
    // counts, unlike in FindTablesByName.
    if (TableFieldText(e, "name") != name) continue;
    // Counting goes on after the first match so that the error can tell how many there are.
    // `match` points into `merged`, which must stay unchanged until the id is read.
    if (matches++ == 0) match = &e;
  }
  if (matches == 0) return tl::unexpected(codes::New(codes::kTableNotFound, codes::ErrorDetail(name)));
  if (matches > 1) {
    return tl::unexpected(codes::New(codes::kTableNameNotUnique, codes::ErrorDetail(name + " (matched " + std::to_string(matches) + ")")));
  }
  // Entries of the same name that all lack an id were merged into one by their name key, so they
  // end here as a table without an id and not as a repeated name.
  std::string id = TableIDText(*match);
  if (id.empty()) return tl::unexpected(codes::New(codes::kTableWithoutID, codes::ErrorDetail(name)));
  return id;
}

tl::expected<std::optional<std::vector<ExcelColumn>>, codes::CliError> GetExcelColumns(
    client::Client& c, const std::string& project_id, const std::string& excel_id) {
  VORN_TRY_ASSIGN(auto r, Get(c, "/api/data/vornExcel/excelSingle",
                              client::Query{{"id", {excel_id}}, {"projectId", {project_id}}}));
  auto cols = DecodeExcelColumns(DataOf(r));
  if (!cols) return tl::unexpected(Unmarshal(codes::kTableInfoFailed, "excel single", cols.error()));
  return std::move(*cols);
}

tl::expected<ExcelContent, codes::CliError> GetExcelRecords(client::Client& c, const std::string& excel_id,
                                                           int64_t page, int64_t limit) {
  jsonv::Object body;  // a map: keys written in sorted order
  body.set("filter", jsonv::Object());
  body.set("id", excel_id);
  body.set("searchAnd", jsonv::Object());
  body.set("searchValue", "");
  // In this call the order travels as JSON lists in the body, not as text in the query as in
  // FetchExcelList.
  body.set("sorts", jsonv::Array{jsonv::Array{"ct", "desc"}});
  // Page and limit go into the query exactly as given, so keeping them in range is up to the
  // caller.
  VORN_TRY_ASSIGN(auto r,
                  c.Do(client::WithModule({}, "data"), "POST", "/api/data/vornExcel/contentPage",
                       {client::WithQuery({{"page", {std::to_string(page)}}, {"limit", {std::to_string(limit)}}}),
                        client::WithBody(std::move(body)), client::WithDomain(), client::WithIdempotent(true)}));
  auto content = DecodeExcelContent(DataOf(r));
  if (!content) return tl::unexpected(Unmarshal(codes::kTableContentFailed, "excel content", content.error()));
  return std::move(*content);
}

}  // namespace data
