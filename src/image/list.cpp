/*
 * Builds the requests for private and public image lists, fetches pages and reads records and
 * totals out of the answers. A caller makes a ListRequest with BuildImageListParams, fetches the
 * first page, then passes that same request and the total to FetchAllImageListRecords for the
 * rest. ShapeOf keeps the member names and error prefix in one place for both ways of reading a
 * page.
 */
#include "image/list.h"

#include "client/client.h"
#include "codes/try.h"
#include "image/text.h"
#include "params/accessors.h"
#include "text/text_util.h"

namespace image {

ListRequest BuildImageListParams(const std::string& project, bool is_public, const std::string& url,
                                 const std::string& name, int64_t page, int64_t page_size) {
  ListRequest r;
  if (is_public) {
    r.path = kPublicSearchPath;
    r.query["limit"] = {std::to_string(page_size)};
    r.query["page"] = {std::to_string(page)};
    r.query["types"] = {"img"};
    // The public search takes one keyword, so a URL wins over a name. With both given the name is
    // not sent, and FilterPublicImageRecordsByName applies it to the results.
    if (!url.empty()) {
      r.query["in"] = {"url"};
      // The tag is cut before the search: "Host:5000/Lib/App:V1" is sent as "host:5000/lib/app".
      r.query["kw"] = {text::LowerUnicode(StripLastTag(url))};
      r.query["exc"] = {"true"};
    } else if (!name.empty()) {
      r.query["in"] = {"name"};
      r.query["kw"] = {name};
    }
    return r;
  }
  r.path = kPrivateListPath;
  r.query["page"] = {std::to_string(page)};
  r.query["page_size"] = {std::to_string(page_size)};
  r.query["project_id"] = {project};
  if (!name.empty()) r.query["image_name"] = {name};
  // Unlike the public search, the private list gets the URL with its tag, and name and URL can
  // both be sent.
  if (!url.empty()) r.query["image_url"] = {text::LowerUnicode(url)};
  return r;
}

namespace {

project::ListShape ShapeOf(bool is_public) {
  if (is_public) return {{true, "records", "total"}, "unmarshal public image list"};
  return {{true, "record", "total"}, "unmarshal image list"};
}

}  // namespace

tl::expected<project::RecordPage, std::string> ExtractImageListResponse(client::Response& resp,
                                                                        bool is_public) {
  const project::ListShape s = ShapeOf(is_public);
  return project::ExtractRecordPage(resp, s.shape, s.prefix);
}

tl::expected<project::RecordPage, codes::Error> FetchImageListPage(client::Client& c, const ListRequest& req,
                                                                   bool is_public, client::AnswerBounds bounds) {
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "image"), "GET", req.path,
                                  {client::WithQuery(req.query), client::WithDomain(), client::WithIdempotent(true),
                                   client::WithAnswerBounds(bounds)}));
  auto page = ExtractImageListResponse(resp, is_public);
  if (!page) return tl::unexpected(codes::Error::Plain(page.error()));
  return std::move(*page);
}

tl::expected<void, codes::Error> FetchAllImageListRecords(client::Client& c, const ListRequest& first, bool is_public,
                                                          int64_t total, int64_t first_page, int64_t page_size,
                                                          project::WalkBudget& budget,
                                                          const project::PageKeeper& keeper) {
  const project::ListShape s = ShapeOf(is_public);
  // A copy of the first request in which only the page number changes, so path, filters and page
  // size stay the same throughout the walk.
  ListRequest next = first;
  // The callback refers to locals of this function, so it must not be used after WalkPages
  // returns.
  auto fetch = [&](int64_t n, const project::TakeRecord& take, const std::function<void()>& restart) {
    next.query["page"] = {std::to_string(n)};
    return project::FetchLaterPage(c, "image", next, s.shape, s.prefix, take, restart);
  };
  // The first page has already been read, so the walk starts one after it.
  return project::WalkPages(first_page + 1, project::PageCount(total, page_size), budget, fetch, keeper);
}

jsonv::Array FilterPublicImageRecordsByName(jsonv::Array records, const std::string& name, const std::string& url) {
  // With only one of the two given, the search keyword has already covered it and nothing is left
  // to filter.
  if (name.empty() || url.empty()) return records;
  const std::string want = text::UpperUnicode(name);
  jsonv::Array out;
  for (auto& r : records) {
    // A record that is no object counts as having an empty name and so drops out.
    const std::string got = r.is_object() ? params::StrFromMap(r.as_object(), "name") : std::string();
    // Both sides are in upper case: "torch" finds "PyTorch-2" because "PYTORCH-2" contains
    // "TORCH". Matches are moved out in their original order.
    if (text::UpperUnicode(got).find(want) != std::string::npos) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace image
