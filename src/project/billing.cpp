#include "project/billing.h"

#include <charconv>

#include "client/client.h"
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
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return d;
}

std::optional<bool> BillingIsArrears(const BillingInfo* billing) {
  if (billing == nullptr) return std::nullopt;
  auto balance = ParseDecimalFloat(billing->Balance);
  auto threshold = ParseDecimalFloat(billing->ArrearsThreshold);
  if (!balance || !threshold) return std::nullopt;
  return *balance < *threshold || *balance <= 0;
}

namespace {

// The statistics answer: project code -> the `error` text of its entry.
tl::expected<std::map<std::string, std::string>, std::string> DecodeStatistics(const jsonv::Value& data) {
  std::map<std::string, std::string> out;
  if (data.is_null()) return out;
  VORN_TRY_ASSIGN(auto obj, jsonv::AsObject(data, "data"));
  for (const auto& m : obj->members()) {
    std::string text;
    if (!m.second.is_null()) {
      VORN_TRY_ASSIGN(auto entry, jsonv::AsObject(m.second, m.first));
      VORN_TRY(jsonv::ReadText(*entry, "error", text));
    }
    out[m.first] = text;
  }
  return out;
}

jsonv::Value CodeList(const std::vector<std::string>& codes) {
  jsonv::Array a;
  for (const auto& c : codes) a.emplace_back(c);
  return a;
}

}  // namespace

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
  auto stats = DecodeStatistics(resp->Data.value_or(jsonv::Value()));
  if (!stats) return out;
  for (const auto& code : codes) {
    auto it = stats->find(code);
    std::optional<int64_t> n = it == stats->end() ? std::nullopt : ParseDecimalInt(it->second);
    out[code] = n.value_or(0);
  }
  return out;
}

std::map<std::string, BillingInfo> FetchProjectBillingBatch(client::Client& c, const std::vector<std::string>& codes,
                                                            const std::string& zone) {
  std::map<std::string, BillingInfo> out;
  if (codes.empty()) return out;
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectCodes", CodeList(codes));
  auto resp = c.Do(client::WithModule({}, "project"), "POST", "/api/billing/vornBillingProject/listRecord_body",
                    {client::WithBody(body), client::WithDomain(), client::WithDomainZone(zone),
                     client::WithIdempotent(true)});
  if (!resp || !resp->Data || resp->Data->is_null()) return out;
  if (!resp->Data->is_array()) return out;
  std::map<std::string, BillingInfo> found;
  for (const auto& item : resp->Data->as_array()) {
    if (item.is_null()) continue;
    auto obj = jsonv::AsObject(item, "data");
    if (!obj) return out;
    std::string code;
    std::optional<BillingInfo> billing;
    if (!jsonv::ReadText(**obj, "projectCode", code) || !jsonv::ReadNested(**obj, "billing", billing, DecodeBillingInfo)) {
      return out;
    }
    if (!code.empty() && billing) found[code] = *billing;
  }
  return found;
}

tl::expected<int64_t, codes::Error> FetchFailedTaskCount(client::Client& c, const std::string& project_code,
                                                         const std::string& zone) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("projectIds", CodeList({project_code}));
  body.set("zone", zone);
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "task"), "POST", "/api/task/vornTask/getProjectTaskStatistics",
                                  {client::WithBody(body), client::WithDomain(), client::WithIdempotent(true)}));
  auto stats = DecodeStatistics(resp.Data.value_or(jsonv::Value()));
  if (!stats) {
    return tl::unexpected(
        codes::Error(codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal task statistics: " + stats.error()))));
  }
  auto it = stats->find(project_code);
  if (it == stats->end() || it->second.empty()) return 0;
  auto n = ParseDecimalInt(it->second);
  if (!n) {
    return tl::unexpected(codes::Error::Plain("parse failed task count " + text::Quote(text::CapQuoted(it->second)) +
                                              ": invalid decimal integer"));
  }
  return *n;
}

}  // namespace project
