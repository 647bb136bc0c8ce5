/*
 * Builds the first request of a workflow listing, reads one page of answers, and walks the pages
 * that follow. BuildWdlListParams chooses the path and parameters for either the public library or
 * the project list; the later walk copies that request and rewrites only its `page` or `offset`.
 * `is_public` must therefore stay the same through all calls of one listing, since it also selects
 * the answer members that are decoded.
 */
#include "wdl/list_page.h"

#include <limits>

#include "client/client.h"
#include "codes/try.h"
#include "project/record_page.h"

namespace wdl {

int64_t ClampWdlListPage(int64_t page, int64_t page_size) {
  if (page_size <= 0 || page <= 1) return page;
  // Dividing first avoids the overflow that testing page_size × (page − 1) directly could cause.
  // With a page_size of 20, `most` is 461168601842738790, so a larger page becomes
  // 461168601842738791 and its offset 9223372036854775800 still fits.
  const int64_t most = std::numeric_limits<int64_t>::max() / page_size;  // the largest page − 1
  return page - 1 > most ? most + 1 : page;
}

ListRequest BuildWdlListParams(const ListQuery& q) {
  ListRequest r;
  if (q.is_public) {
    r.path = kPublicSearchPath;
    r.query["limit"] = {std::to_string(q.page_size)};
    r.query["page"] = {std::to_string(q.page)};
    r.query["types"] = {"workflow"};
    if (!q.name.empty() && !q.user.empty()) {
      r.query["name"] = {q.name};
      r.query["user"] = {q.user};
    } else if (!q.name.empty()) {
      // A single filter goes out as a keyword `kw` plus the field `in` to search; the pair names
      // one field, so name and user together use their own parameters above.
      r.query["in"] = {"name"};
      r.query["kw"] = {q.name};
    } else if (!q.user.empty()) {
      r.query["in"] = {"createdBy"};
      r.query["kw"] = {q.user};
    }
    if (!q.tag.empty()) r.query["tags"] = {q.tag};
    return r;
  }
  r.path = kWorkflowListPath;
  // A page below 1 counts as 1, which keeps the offset from going negative; page 3 of 20 gives
  // offset 40.
  const int64_t page = ClampWdlListPage(q.page < 1 ? 1 : q.page, q.page_size);
  r.query["offset"] = {std::to_string(q.page_size * (page - 1))};
  r.query["page_size"] = {std::to_string(q.page_size)};
  r.query["project"] = {q.project};
  if (!q.name.empty()) r.query["name"] = {q.name};
  if (!q.user.empty()) r.query["user_name"] = {q.user};
  if (!q.tag.empty()) r.query["workflow_tag"] = {q.tag};
  return r;
}

namespace {

project::ListShape ShapeOf(bool is_public) {
  if (is_public) return {{true, "records", "total"}, "unmarshal public wdl list"};
  return {{false, "workflow_list", "count"}, "unmarshal wdl list"};
}

}  // namespace

tl::expected<ListPage, std::string> ExtractWdlListResponse(client::Response& resp, bool is_public) {
  const project::ListShape s = ShapeOf(is_public);
  return project::ExtractRecordPage(resp, s.shape, s.prefix);
}

tl::expected<ListPage, codes::Error> FetchWdlListPage(client::Client& c, const std::string& path,
                                                      const client::Query& query, bool is_public,
                                                      client::AnswerBounds bounds) {
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "workflow"), "GET", path,
                                  {client::WithQuery(query), client::WithDomain(), client::WithIdempotent(true),
                                   client::WithAnswerBounds(bounds)}));
  auto page = ExtractWdlListResponse(resp, is_public);
  if (!page) return tl::unexpected(codes::Error::Plain(page.error()));
  return std::move(*page);
}

tl::expected<void, codes::Error> FetchAllWdlListRecords(client::Client& c, const ListRequest& first, bool is_public,
                                                        int64_t total, int64_t page_size, project::WalkBudget& budget,
                                                        const project::PageKeeper& keeper) {
  // Offsets are computed from this size while the request keeps its own `page_size`, so the two
  // must agree or records would be skipped or repeated.
  if (page_size <= 0) page_size = 20;
  const project::ListShape s = ShapeOf(is_public);
  ListRequest next = first;
  // `next` is reused for each page and captured by reference, so `fetch` must not outlive this
  // call.
  auto fetch = [&](int64_t n, const project::TakeRecord& take, const std::function<void()>& restart) {
    if (is_public) {
      next.query["page"] = {std::to_string(n)};
    } else {
      next.query["offset"] = {std::to_string(page_size * (n - 1))};
    }
    return project::FetchLaterPage(c, "workflow", next, s.shape, s.prefix, take, restart);
  };
  return project::WalkPages(2, project::PageCount(total, page_size), budget, fetch, keeper);
}

}  // namespace wdl
