#include "task/offline_page.h"

#include "codes/names.h"
#include "jsonv/members.h"

namespace task {


tl::expected<OfflinePage, std::string> DecodeOfflinePage(const jsonv::Value& body) {
  OfflinePage page;
  if (body.is_null()) return page;
  auto top = jsonv::AsObject(body, "(answer)");
  if (!top) return tl::unexpected(top.error());
  const jsonv::Value* result = (*top)->find("result");
  if (result == nullptr || result->is_null()) return page;
  auto r = jsonv::AsObject(*result, "result");
  if (!r) return tl::unexpected(r.error());
  if (const jsonv::Value* records = (*r)->find("records"); records != nullptr && !records->is_null()) {
    if (!records->is_array()) {
      return tl::unexpected("cannot unmarshal " + std::string(jsonv::KindName(*records)) +
                            " into field records of type array");
    }
    page.records = records->as_array();
  }
  if (auto st = jsonv::ReadInt(**r, "total", page.total); !st) return tl::unexpected(st.error());
  if (auto st = jsonv::ReadInt(**r, "current", page.current); !st) return tl::unexpected(st.error());
  if (auto st = jsonv::ReadInt(**r, "pages", page.pages); !st) return tl::unexpected(st.error());
  return page;
}

tl::expected<OfflinePage, codes::CliError> FetchOfflinePage(client::Client& http, const client::Query& query) {
  auto resp = http.Do({}, "GET", kOfflinePagePath,
                      {client::WithQuery(query), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(std::move(resp.error()));
  if (resp->RawBody.empty()) return OfflinePage{};
  auto page = resp->ParseBody().and_then([](const jsonv::Value* body) { return DecodeOfflinePage(*body); });
  if (!page) {
    return tl::unexpected(
        codes::New(codes::kTaskListFailed, codes::ErrorDetail("unmarshal offline page: " + page.error())));
  }
  return std::move(*page);
}

}  // namespace task
