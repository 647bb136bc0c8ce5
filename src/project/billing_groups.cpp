/*
 * Reads the billing groups open to the user, picks one by name and shapes them into listing rows.
 * Records are decoded one at a time while the answer is read, and a second decode of what is left
 * of the data only finds a wrong shape. For the listing, CreatorIDsToLookUp yields the ids still
 * without a name, the caller resolves them to a map, and BuildBillingListItems joins that map with
 * the same groups. FilterBillingByName then works on finished rows.
 */
#include "project/billing_groups.h"

#include <set>

#include "auth/regions_api.h"
#include "client/client.h"
#include "client/list_reader.h"
#include "codes/names.h"
#include "codes/try.h"
#include "text/text_util.h"
#include "jsonv/members.h"
#include "text/quote.h"

namespace project {


namespace {

jsonv::MemberStatus DecodeBillingRecord(const jsonv::Object& o, BillingRecord& r) {
  VORN_TRY(jsonv::ReadText(o, "createBy", r.CreateBy));
  VORN_TRY(jsonv::ReadText(o, "createTime", r.CreateTime));
  VORN_TRY(jsonv::ReadText(o, "code", r.Code));
  VORN_TRY(jsonv::ReadText(o, "name", r.Name));
  VORN_TRY(jsonv::ReadText(o, "balance", r.Balance));
  VORN_TRY(jsonv::ReadText(o, "arrearsThreshold", r.ArrearsThreshold));
  VORN_TRY(jsonv::ReadInt(o, "status", r.Status));
  return jsonv::ReadNested(o, "createByUser", r.CreateByUser, DecodeUserInfo);
}

std::string Trimmed(std::string_view s) { return std::string(text::TrimSpace(s)); }

}  // namespace

tl::expected<std::vector<BillingRecord>, std::string> DecodeBillingRecords(const jsonv::Value& data) {
  return jsonv::ReadList<BillingRecord>(data, "billing groups", "billing group", DecodeBillingRecord);
}

tl::expected<std::vector<BillingRecord>, codes::CliError> FetchBillingGroupsByUser(client::Client& c) {
  client::Query q;
  q["sources"] = {"1,99"};
  // The groups become records as they are read, at most a page's worth.
  std::vector<BillingRecord> groups;
  // The sink appends to `groups`, and the last callback empties it, so after a reset no record of
  // an earlier partial read stays in the result. Both hold `groups` by reference, so it must be
  // declared before the reader.
  client::ListReader list({}, client::RecordsInto(groups, "billing group", DecodeBillingRecord),
                          [&groups] { groups.clear(); });
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "billing"), "GET", "/api/billing/vornBilling/listByUser",
                                  {client::WithQuery(std::move(q)), client::WithIdempotent(true), list.Take()}));
  // What is left of `data` (the list emptied) tells a `data` that is no list.
  auto read = list.Finish(resp).and_then([&]() -> tl::expected<void, std::string> {
    if (!resp.Data) return {};
    // The decoded copy is thrown away, since the records are already in `groups`; just the error
    // matters here.
    return DecodeBillingRecords(*resp.Data).map([](auto&&) {});
  });
  if (!read) {
    return tl::unexpected(
        codes::New(codes::kBillingListFailed, codes::ErrorDetail("unmarshal billing groups: " + read.error())));
  }
  return groups;
}

// Both sides are trimmed but the case is kept, so " Lab A " finds "Lab A" and "lab a" does not.
// The error carries the untrimmed name.
tl::expected<BillingRecord, codes::CliError> FindBillingGroupByName(const std::vector<BillingRecord>& groups,
                                                                    const std::string& name) {
  const std::string want = Trimmed(name);
  for (const auto& g : groups) {
    if (Trimmed(g.Name) == want) return g;
  }
  jsonv::Object details;
  details.set("error", "billing group " + text::Quote(name) + " not found");
  details.set("name", name);
  return tl::unexpected(codes::New(codes::kBillingGroupNotFound, std::move(details)));
}

tl::expected<BillingRecord, codes::CliError> FetchBillingGroupByName(client::Client& c, const std::string& name) {
  VORN_TRY_ASSIGN(auto groups, FetchBillingGroupsByUser(c));
  return FindBillingGroupByName(groups, name);
}

// A number outside the cases stays visible in the text: 9 gives "unknown_9", and the default 0 of
// a record gives "unknown_0".
std::string MapBillingStatus(int64_t status) {
  switch (status) {
    case 1: return "normal";
    case 2: return "low_balance";
    case 3: return "arrears";
    case 4: return "data_pending_cleanup";
    case 5: return "data_cleaned";
    default: return "unknown_" + std::to_string(status);
  }
}

std::vector<std::string> CreatorIDsToLookUp(const std::vector<BillingRecord>& groups) {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  for (const auto& g : groups) {
    if (g.CreateByUser && !g.CreateByUser->Username.empty()) continue;
    // The empty check comes first, so an empty id never enters `seen`. Ids 7, 9, 7 give 7, 9.
    if (g.CreateBy.empty() || !seen.insert(g.CreateBy).second) continue;
    ids.push_back(g.CreateBy);
  }
  return ids;
}

std::vector<BillingListItem> BuildBillingListItems(const std::vector<BillingRecord>& groups,
                                                   const std::map<std::string, std::string>& user_names) {
  std::vector<BillingListItem> rows;
  rows.reserve(groups.size());
  for (const auto& g : groups) {
    BillingListItem row;
    row.BillingGroup = g.Name;
    row.Status = MapBillingStatus(g.Status);
    // This test must match the one in CreatorIDsToLookUp: a group skipped there has no name in the
    // map and needs the embedded one.
    if (g.CreateByUser && !g.CreateByUser->Username.empty()) {
      row.Creator = g.CreateByUser->Username;
    } else {
      auto it = g.CreateBy.empty() ? user_names.end() : user_names.find(g.CreateBy);
      // An id with no name, or an empty one, is shown as the id itself, so a failed look-up still
      // leaves a usable column.
      row.Creator = it != user_names.end() && !it->second.empty() ? it->second : g.CreateBy;
    }
    // Starting at 0, substr cannot throw; a text shorter than 10 bytes is kept whole.
    row.CreateDate = g.CreateTime.substr(0, 10);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<BillingListItem> FilterBillingByName(std::vector<BillingListItem> rows, std::string_view keyword) {
  const std::string key = text::LowerUnicode(text::TrimSpace(keyword));
  if (key.empty()) return rows;
  std::vector<BillingListItem> out;
  for (auto& r : rows) {
    if (text::LowerUnicode(r.BillingGroup).find(key) != std::string::npos) out.push_back(std::move(r));
  }
  return out;
}

namespace {

// Both public forms share these keys, so a new column reaches the payload and the NDJSON together.
jsonv::Value ItemValue(const BillingListItem& row, bool record) {
  jsonv::Object o(record);
  o.set("billing_group", row.BillingGroup);
  o.set("status", row.Status);
  o.set("creator", row.Creator);
  o.set("create_date", row.CreateDate);
  return o;
}

}  // namespace

jsonv::Value BillingListItemValue(const BillingListItem& row) { return ItemValue(row, true); }
jsonv::Value BillingListItemRecord(const BillingListItem& row) { return ItemValue(row, false); }

}  // namespace project
