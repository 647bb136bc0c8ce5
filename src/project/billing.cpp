/*
 * Asks the service for failed-task counts and billing details of projects and reads the decimal
 * texts in its answers. Both task-count calls decode through DecodeStatistics, while billing
 * records pass one by one through a ListReader. The batch calls report a failure as an empty map,
 * so their callers cannot learn the cause; FetchFailedTaskCount returns an error instead.
 */
#include "project/billing.h"

#include <charconv>
#include <set>

#include "client/client.h"
#include "client/list_reader.h"
#include "codes/names.h"
#include "codes/try.h"
#include "text/text_util.h"
#include "jsonv/members.h"
#include "text/quote.h"
#include "text/untrusted.h"

namespace project {

std::optional<int64_t> ParseDecimalInt(std::string_view text) {
  auto v = text::ParseWholeInt(text);
  if (!v) return std::nullopt;
  return static_cast<int64_t>(*v);
}

std::optional<double> ParseDecimalFloat(std::string_view text) {
  std::string_view s = text;
  // std::from_chars takes no leading plus sign, so one is removed here; a second one is refused
  // below, so "+5" gives 5 and "++5" gives nothing.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be used up: "12.5" passes, while "12.5x" stops early and gives no value,
  // as does a number out of range for a double.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return d;
}

// No value means unknown, not "no arrears": it comes from a null `billing` or from either amount
// failing to parse.
std::optional<bool> BillingIsArrears(const BillingInfo* billing) {
  if (billing == nullptr) return std::nullopt;
  auto balance = ParseDecimalFloat(billing->Balance);
  auto threshold = ParseDecimalFloat(billing->ArrearsThreshold);
  if (!balance || !threshold) return std::nullopt;
  // The second test matters where the threshold is zero or less: a balance of 0 against -100 is
  // not below it but still counts as arrears. A balance of 5 against 10 does so by the first test,
  // and 20 against 10 does not.
  return *balance < *threshold || *balance <= 0;
}

namespace {

// The answer's `data`, read where it is (null when there is none).
const jsonv::Value& DataOf(const client::Response& resp) {
  // A static value, so that the reference stays valid after the return; the other branch refers
  // into `resp`, which must outlive its use.
  static const jsonv::Value kNull;
  return resp.Data ? *resp.Data : kNull;
}

// The project codes asked about, for looking each up.
using Asked = std::set<std::string_view>;

// The statistics answer: project code -> the `error` text of its entry, for
// the codes asked about (every entry is checked all the same).
tl::expected<std::map<std::string, std::string>, std::string> DecodeStatistics(const jsonv::Value& data,
                                                                               const Asked& asked) {
  std::map<std::string, std::string> out;
  if (data.is_null()) return out;
  VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(data, "data"));
  for (const auto& m : obj->members()) {
    std::string text;
    // A null entry keeps the empty text and is still recorded; an entry that is neither null nor
    // an object fails the whole decoding, even for a code nobody asked about.
    if (!m.second.is_null()) {
      VORN_TRY_ASSIGN(auto entry, jsonv::AsObject(m.second, m.first));
      VORN_TRY(jsonv::ReadText(*entry, "error", text));
    }
    if (asked.contains(m.first)) out[m.first] = std::move(text);
  }
  return out;
}

jsonv::Value CodeList(const std::vector<std::string>& codes) {
  jsonv::Array a;
  for (const auto& c : codes) a.emplace_back(c);
  return a;
}

}  // namespace

// An empty map means the call or its decoding failed, or no codes were given. After a success each
// code asked about has an entry.
std::map<std::string, int64_t> FetchFailedTaskCountsBatch(client::Client& c, const std::vector<std::string>& codes,
                                                          const std::string& zone) {
  std::map<std::string, int64_t> out;
  if (codes.empty()) return out;
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectIds", CodeList(codes));
  body.set("zone", zone);
  auto resp = c.Do(client::WithModule({}, "task"), "POST", "/api/task/vornTask/getProjectTaskStatistics",
                    {client::WithBody(body), client::WithDomain(), client::WithDomainZone(zone),
                     client::WithIdempotent(true)});
  if (!resp) return out;
  auto stats = DecodeStatistics(DataOf(*resp), Asked(codes.begin(), codes.end()));
  if (!stats) return out;
  for (const auto& code : codes) {
    auto it = stats->find(code);
    std::optional<int64_t> n = it == stats->end() ? std::nullopt : ParseDecimalInt(it->second);
    // A code the answer leaves out, or whose text does not parse, counts as 0: for codes a and b
    // and an answer with only "3" for a, the result is a = 3, b = 0.
    out[code] = n.value_or(0);
  }
  return out;
}

std::map<std::string, BillingInfo> FetchProjectBillingBatch(client::Client& c, const std::vector<std::string>& codes,
                                                            const std::string& zone) {
  std::map<std::string, BillingInfo> found;
  if (codes.empty()) return found;
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectCodes", CodeList(codes));
  // The items are read one by one; only those of the codes asked about stay.
  const Asked asked(codes.begin(), codes.end());
  // Both lambdas work on `found` by reference: the first adds a record to it, the second empties
  // it. `found` and `asked` are declared before the reader so that they outlive it.
  client::ListReader list(
      {},
      [&](jsonv::Value&& item) -> tl::expected<void, std::string> {
        if (item.is_null()) return {};
        VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(item, "data"));
        std::string code;
        std::optional<BillingInfo> billing;
        VORN_TRY(jsonv::ReadText(*obj, "projectCode", code));
        VORN_TRY(jsonv::ReadNested(*obj, "billing", billing, DecodeBillingInfo));
        // An item without billing details adds nothing, so its code is missing from the result;
        // when a code comes twice, the later record replaces the earlier.
        if (billing && asked.contains(code)) found[code] = std::move(*billing);
        return {};
      },
      [&found] { found.clear(); });
  // list.Take() hands the reader to the request, so Finish can only be asked after the call has
  // returned a response.
  auto resp = c.Do(client::WithModule({}, "project"), "POST", "/api/billing/vornBillingProject/listRecord_body",
                   {client::WithBody(body), client::WithDomain(), client::WithDomainZone(zone),
                    client::WithIdempotent(true), list.Take()});
  // Any failure, a `data` that is no list included, leaves the groups unknown.
  if (!resp || !list.Finish(*resp) || (resp->Data && !resp->Data->is_null() && !resp->Data->is_array())) return {};
  return found;
}

tl::expected<int64_t, codes::Error> FetchFailedTaskCount(client::Client& c, const std::string& project_code,
                                                         const std::string& zone) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectIds", CodeList({project_code}));
  body.set("zone", zone);
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "task"), "POST", "/api/task/vornTask/getProjectTaskStatistics",
                                  {client::WithBody(body), client::WithDomain(), client::WithIdempotent(true)}));
  auto stats = DecodeStatistics(DataOf(resp), Asked{project_code});
  if (!stats) {
    return tl::unexpected(
        codes::Error(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal task statistics: " + stats.error()))));
  }
  auto it = stats->find(project_code);
  // No entry, or an empty text, means no failed tasks. Other text must parse: unlike in the batch
  // call, a bad number is an error here and not 0.
  if (it == stats->end() || it->second.empty()) return 0;
  auto n = ParseDecimalInt(it->second);
  if (!n) {
    return tl::unexpected(codes::Error::Plain("parse failed task count " + text::Quote(text::CapQuoted(it->second)) +
                                              ": invalid decimal integer"));
  }
  return *n;
}

}  // namespace project
