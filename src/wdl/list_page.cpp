#include "wdl/list_page.h"

#include <limits>

#include "client/client.h"
#include "project/decode.h"

namespace wdl {
namespace {

namespace decode = project::decode;

const jsonv::Value* Member(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr ? v : o.find_ci(key);
}

// `records` (a list of objects, or null) and `count` (a whole number, or
// null) of one decoded object.
tl::expected<ListPage, std::string> ReadPage(const jsonv::Object& o, std::string_view records_key,
                                             std::string_view count_key) {
  ListPage page;
  if (const jsonv::Value* count = Member(o, count_key); count != nullptr && !count->is_null()) {
    auto n = decode::WholeNumber(*count);
    if (!n) {
      return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(*count)) + " into field " +
                            std::string(count_key) + " of type int");
    }
    page.total = *n;
  }
  if (const jsonv::Value* recs = Member(o, records_key); recs != nullptr && !recs->is_null()) {
    if (!recs->is_array()) {
      return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(*recs)) + " into field " +
                            std::string(records_key) + " of type array");
    }
    for (const auto& item : recs->as_array()) {
      if (!item.is_null() && !item.is_object()) {
        return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(item)) + " into an item of " +
                              std::string(records_key) + " of type object");
      }
    }
    page.records = recs->as_array();
  }
  return page;
}

tl::expected<ListPage, std::string> DecodePage(const jsonv::Value& body, bool is_public) {
  if (body.is_null()) return ListPage{};
  if (!body.is_object()) {
    return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(body)) + " into an object");
  }
  if (!is_public) return ReadPage(body.as_object(), "workflow_list", "count");
  const jsonv::Value* data = Member(body.as_object(), "data");
  if (data == nullptr || data->is_null()) return ListPage{};
  if (!data->is_object()) {
    return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(*data)) + " into field data of type object");
  }
  return ReadPage(data->as_object(), "records", "total");
}

}  // namespace

int64_t ClampWdlListPage(int64_t page, int64_t page_size) {
  if (page_size <= 0 || page <= 1) return page;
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
  const int64_t page = ClampWdlListPage(q.page < 1 ? 1 : q.page, q.page_size);
  r.query["offset"] = {std::to_string(q.page_size * (page - 1))};
  r.query["page_size"] = {std::to_string(q.page_size)};
  r.query["project"] = {q.project};
  if (!q.name.empty()) r.query["name"] = {q.name};
  if (!q.user.empty()) r.query["user_name"] = {q.user};
  if (!q.tag.empty()) r.query["workflow_tag"] = {q.tag};
  return r;
}

tl::expected<ListPage, std::string> ExtractWdlListResponse(const client::Response& resp, bool is_public) {
  if (resp.RawBody.empty()) return ListPage{};
  auto body = resp.ParseBody();
  tl::expected<ListPage, std::string> page =
      body ? DecodePage(*body, is_public) : tl::expected<ListPage, std::string>(tl::unexpected(body.error()));
  if (!page) return tl::unexpected((is_public ? "unmarshal public wdl list: " : "unmarshal wdl list: ") + page.error());
  return page;
}

tl::expected<ListPage, codes::Error> FetchWdlListPage(client::Client& c, const std::string& path,
                                                      const client::Query& query, bool is_public) {
  auto resp = c.Do(client::WithModule({}, "workflow"), "GET", path,
                   {client::WithQuery(query), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(codes::Error(std::move(resp.error())));
  auto page = ExtractWdlListResponse(*resp, is_public);
  if (!page) return tl::unexpected(codes::Error::Plain(page.error()));
  return std::move(*page);
}

tl::expected<jsonv::Array, codes::Error> FetchAllWdlListRecords(client::Client& c, const ListRequest& first,
                                                                bool is_public, int64_t total, int64_t page_size) {
  if (page_size <= 0) page_size = 20;
  const int64_t pages = total / page_size + (total % page_size > 0 ? 1 : 0);
  jsonv::Array out;
  for (int64_t n = 2; n <= pages; ++n) {
    client::Query q = first.query;
    if (is_public) {
      q["page"] = {std::to_string(n)};
    } else {
      q["offset"] = {std::to_string(page_size * (n - 1))};
    }
    auto page = FetchWdlListPage(c, first.path, q, is_public);
    if (!page) return tl::unexpected(std::move(page.error()));
    for (auto& r : page->records) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace wdl
