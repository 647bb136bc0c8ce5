/*
 * Reads one page of a list answer, either from a decoded body or record by record.
 * DecodeRecordPage finds the object that holds the list and ReadPage checks it and moves the
 * records out. RecordPageReader gives client::ListReader the path of the list and two callbacks,
 * one to decode an answer whole and one to check and pass on each record. Its Take option must go
 * into the request before Finish is called on the response, since Finish completes the handover
 * and then gives the count.
 */
#include "project/record_page.h"

#include "client/response.h"
#include "codes/try.h"
#include "jsonv/members.h"

namespace project {
namespace {

// An exact name wins over one that differs in letter case, so a body with both "Total" and "total"
// gives the one the shape names.
jsonv::Value* Member(jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  // find_ci reads only; the object is ours to change.
  return const_cast<jsonv::Value*>(v != nullptr ? v : o.find_ci(key));
}

using jsonv::Mismatch;
using jsonv::MismatchInto;

tl::expected<RecordPage, std::string> ReadPage(jsonv::Object& o, const PageShape& shape) {
  RecordPage page;
  if (const jsonv::Value* count = Member(o, shape.count_key); count != nullptr && !count->is_null()) {
    auto n = jsonv::WholeNumber(*count);
    if (!n) return tl::unexpected(Mismatch(*count, shape.count_key, "int"));
    page.total = *n;
  }
  if (jsonv::Value* recs = Member(o, shape.records_key); recs != nullptr && !recs->is_null()) {
    if (!recs->is_array()) {
      return tl::unexpected(Mismatch(*recs, shape.records_key, "array"));
    }
    if (auto ok = jsonv::CheckPageRecords(recs->as_array().size()); !ok) return tl::unexpected(ok.error());
    // Each item is checked before the move below, so a page with a bad item fails with its list
    // still in the body.
    for (const auto& item : recs->as_array()) {
      if (!item.is_null() && !item.is_object()) {
        return tl::unexpected(MismatchInto(item, "an item of " + std::string(shape.records_key) + " of type object"));
      }
    }
    page.records = std::move(recs->as_array());
  }
  return page;
}

}  // namespace

tl::expected<RecordPage, std::string> DecodeRecordPage(jsonv::Value& body, const PageShape& shape) {
  if (body.is_null()) return RecordPage{};
  if (!body.is_object()) return tl::unexpected(MismatchInto(body, "an object"));
  if (!shape.in_data) return ReadPage(body.as_object(), shape);
  jsonv::Value* data = Member(body.as_object(), "data");
  if (data == nullptr || data->is_null()) return RecordPage{};
  if (!data->is_object()) return tl::unexpected(Mismatch(*data, "data", "object"));
  return ReadPage(data->as_object(), shape);
}

tl::expected<RecordPage, std::string> ExtractRecordPage(client::Response& resp, const PageShape& shape,
                                                        std::string_view prefix) {
  if (resp.RawBody.empty()) return RecordPage{};
  auto body = resp.ParseBody();
  // ParseBody gives a pointer to the decoded value, so the records are moved out of that value and
  // a second extraction wouldn't find them.
  auto page = body ? DecodeRecordPage(**body, shape) : tl::expected<RecordPage, std::string>(tl::unexpected(body.error()));
  if (!page) return tl::unexpected(std::string(prefix) + ": " + page.error());
  return page;
}

// Both callbacks capture `this`, so the reader must stay at one address from here until Finish
// returns. They use shape_, as the `shape` argument may be gone when they run; its string_views
// must still outlive the reader.
RecordPageReader::RecordPageReader(const PageShape& shape, client::ListReader::Each take,
                                   std::function<void()> restart)
    : shape_(shape),
      list_(
          shape.in_data ? std::vector<std::string>{"data", std::string(shape.records_key)}
                        : std::vector<std::string>{std::string(shape.records_key)},
          [this](client::Response& resp) -> tl::expected<jsonv::Array*, std::string> {
            // Set before anything can return, so that Finish takes total_ even for an empty body,
            // where it is still 0.
            read_whole_ = true;
            if (resp.RawBody.empty()) return nullptr;
            VORN_TRY_ASSIGN(jsonv::Value * body, resp.ParseBody());
            VORN_TRY_ASSIGN(auto page, DecodeRecordPage(*body, shape_));
            // The records move into a member because the pointer returned must stay valid after
            // `page` is gone.
            whole_ = std::move(page.records);
            total_ = page.total;
            return &whole_;
          },
          [this, take = std::move(take)](jsonv::Value&& v) -> tl::expected<void, std::string> {
            // Records taken while the answer is read don't pass through ReadPage, so its check on
            // item types is made here for them.
            if (!v.is_null() && !v.is_object()) {
              return tl::unexpected(
                  MismatchInto(v, "an item of " + std::string(shape_.records_key) + " of type object"));
            }
            return take(std::move(v));
          },
          std::move(restart)) {}

tl::expected<int64_t, std::string> RecordPageReader::Finish(client::Response& resp) {
  // This comes first because it may decode the answer whole, which sets read_whole_ and total_ for
  // the next line.
  VORN_TRY(list_.Finish(resp));
  if (read_whole_) return total_;
  // Read as it came: the rest of the answer, its list left empty, gives the
  // count.
  if (resp.RawBody.empty()) return 0;
  VORN_TRY_ASSIGN(jsonv::Value * body, resp.ParseBody());
  VORN_TRY_ASSIGN(const auto page, DecodeRecordPage(*body, shape_));
  return page.total;
}

}  // namespace project
