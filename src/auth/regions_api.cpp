/*
 * Fetches the region dictionary and the project page, and checks their JSON by hand before
 * anything reaches the configuration. Each fetch hands the answer's data to its decoder, whose
 * plain-text error is wrapped into a system error by DecodeFailure. EnsureAvailableRegions puts
 * the list cached in the record in front of the region fetch, and MatchRegionInput searches a list
 * of such records. The Read helpers share one rule: absent or null keeps the default, a wrong type
 * fails the whole answer.
 */
#include "auth/regions_api.h"

#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace auth {

namespace {

using jsonv::Mismatch;

// One member of a decoded record; absent and null leave `out` as it is.
tl::expected<void, std::string> ReadText(const jsonv::Object& o, std::string_view key, std::string_view field,
                                         std::string& out) {
  const jsonv::Value* v = o.find_ci(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_string()) return tl::unexpected(Mismatch(*v, field, "string"));
  out = v->as_string();
  return {};
}

// A number that WholeNumber cannot give as an integer is reported as a mismatch, just like a text
// or a boolean.
tl::expected<void, std::string> ReadInt(const jsonv::Object& o, std::string_view key, std::string_view field,
                                        int64_t& out) {
  const jsonv::Value* v = o.find_ci(key);
  if (v == nullptr || v->is_null()) return {};
  auto n = jsonv::WholeNumber(*v);
  if (!n) return tl::unexpected(Mismatch(*v, field, "int"));
  out = *n;
  return {};
}

// Strict, unlike ToBool in the login code: 1 or "true" is a mismatch here, not true.
tl::expected<void, std::string> ReadBool(const jsonv::Object& o, std::string_view key, std::string_view field,
                                         bool& out) {
  const jsonv::Value* v = o.find_ci(key);
  if (v == nullptr || v->is_null()) return {};
  if (!v->is_bool()) return tl::unexpected(Mismatch(*v, field, "bool"));
  out = v->as_bool();
  return {};
}

// Joins the step and the decoder's reason into one detail text, such as "unmarshal region dict:
// ...", under the system error code.
codes::CliError DecodeFailure(const std::string& what, const std::string& reason) {
  return codes::New(codes::kSystemError, codes::ErrorDetail(what + ": " + reason));
}

}  // namespace

// Two kinds of bad entry are treated differently: a wrong JSON type rejects the whole list, while
// an entry that is null, disabled, without a zone or holding control characters is left out and
// the rest is kept.
tl::expected<std::vector<config::RegionRecord>, std::string> DecodeRegionDict(const jsonv::Value& data) {
  std::vector<config::RegionRecord> out;
  if (data.is_null()) return out;
  if (!data.is_array()) return tl::unexpected(Mismatch(data, "data", "[]regionDictEntry"));
  for (const jsonv::Value& item : data.as_array()) {
    if (item.is_null()) continue;  // an empty entry: neither zone nor enabled
    if (!item.is_object()) return tl::unexpected(Mismatch(item, "data[]", "regionDictEntry"));
    const jsonv::Object& o = item.as_object();
    std::string code, name, value;
    // Read only so that a wrong type is noticed; the list is not sorted by it and keeps the
    // platform's order.
    int64_t sort = 0;
    bool enabled = false;
    VORN_TRY(ReadText(o, "code", "regionDictEntry.code", code));
    VORN_TRY(ReadText(o, "name", "regionDictEntry.name", name));
    VORN_TRY(ReadText(o, "value", "regionDictEntry.value", value));
    VORN_TRY(ReadInt(o, "sort", "regionDictEntry.sort", sort));
    VORN_TRY(ReadBool(o, "enabled", "regionDictEntry.enabled", enabled));
    // Tested after all members are read, so a wrong type in a disabled entry still fails the
    // answer. An entry without the member counts as disabled.
    if (!enabled) continue;
    // The value member takes precedence over code: value "b" with code "a" gives zone "b", and an
    // empty value gives "a".
    std::string zone = value.empty() ? code : value;
    if (zone.empty()) continue;
    // Zone codes and names are saved and become the X-Zone header; one with a
    // control character is refused like an entry without a zone.
    if (text::HasControl(zone) || text::HasControl(name)) continue;
    out.push_back(config::RegionRecord{zone, name, "", ""});
  }
  return out;
}

// The first record alone supplies the result. The others are still decoded, so a wrong type in a
// later one fails the page.
tl::expected<DefaultProject, std::string> DecodeProjectPage(const jsonv::Value& data) {
  DefaultProject p;
  if (data.is_null()) return p;
  if (!data.is_object()) return tl::unexpected(Mismatch(data, "data", "projectPageResult"));
  const jsonv::Value* records = data.as_object().find_ci("records");
  if (records == nullptr || records->is_null()) return p;
  if (!records->is_array()) return tl::unexpected(Mismatch(*records, "projectPageResult.records", "[]record"));
  bool first = true;
  for (const jsonv::Value& rec : records->as_array()) {
    if (rec.is_null()) {
      // A null record uses up the first place: for a null followed by a real project the result
      // stays empty.
      first = false;
      continue;
    }
    if (!rec.is_object()) return tl::unexpected(Mismatch(rec, "projectPageResult.records", "record"));
    DefaultProject r;
    const jsonv::Object& o = rec.as_object();
    VORN_TRY(ReadText(o, "code", "records.code", r.code));
    VORN_TRY(ReadText(o, "name", "records.name", r.name));
    VORN_TRY(ReadText(o, "zone", "records.zone", r.zone));
    if (first) p = r;
    first = false;
  }
  return p;
}

tl::expected<std::vector<config::RegionRecord>, codes::CliError> FetchAvailableRegions(client::Client& c,
                                                                                       const client::Context& base) {
  VORN_TRY_ASSIGN(auto resp,
                  c.Do(client::WithModule(base, "system"), "GET", "/api/system/vornDict/misc/listByParentCode",
                       {client::WithQuery({{"parentCode", {"core:zone"}}}), client::WithIdempotent(true)}));
  // An answer without data is an empty list, not an error.
  if (!resp.Data) return std::vector<config::RegionRecord>{};
  auto regions = DecodeRegionDict(*resp.Data);
  if (!regions) return tl::unexpected(DecodeFailure("unmarshal region dict", regions.error()));
  return std::move(*regions);
}

// With a null cfg there is no cache to read or fill, so each call goes to the platform, and
// regions without a name are returned that way.
std::vector<config::RegionRecord> EnsureAvailableRegions(config::Config* cfg, client::Client& c,
                                                         const client::Context& base) {
  std::string lang;
  if (cfg != nullptr) lang = cfg->Language.empty() ? cfg->Lang : cfg->Language;
  if (cfg != nullptr && !cfg->AvailableRegions.empty()) {
    std::vector<config::RegionRecord> out;
    out.reserve(cfg->AvailableRegions.size());
    for (const std::string& entry : cfg->AvailableRegions) {
      // The cache holds display names, not zones, so each zone is worked out again from the name
      // and the configured language.
      out.push_back(config::RegionRecord{config::ResolveZoneCode(entry, lang), entry, "", ""});
    }
    return out;
  }
  auto fetched = FetchAvailableRegions(c, base);
  if (!fetched) return {};
  // An empty answer is not cached, so the next call asks the platform again.
  if (!fetched->empty() && cfg != nullptr) {
    std::vector<std::string> names;
    names.reserve(fetched->size());
    // Only names are kept. A region without one is stored under the name RegionName gives its
    // zone, because the cached path has nothing but this text to find the zone from.
    for (const auto& r : *fetched) names.push_back(r.Name.empty() ? config::RegionName(r.Zone, lang) : r.Name);
    cfg->AvailableRegions = std::move(names);
    (void)config::Save(*cfg);
  }
  return std::move(*fetched);
}

// The first region that matches in any way wins, so the list's order settles a name that fits two
// regions.
std::optional<std::string> MatchRegionInput(std::string_view input, const std::vector<config::RegionRecord>& regions,
                             std::string_view lang) {
  const std::string key = text::LowerUnicode(text::TrimSpace(input));
  for (const auto& r : regions) {
    bool match = text::LowerUnicode(r.Zone) == key;
    if (!match) match = text::LowerUnicode(r.Name.empty() ? config::RegionName(r.Zone, lang) : r.Name) == key;
    if (!match) {
      // The built-in row lets a Chinese or an English name match whatever lang is. Zones not in
      // the table can match only by the comparisons above.
      if (auto row = config::FindRegionByZone(r.Zone)) {
        match = text::LowerUnicode(row->ZhName) == key || text::LowerUnicode(row->EnName) == key;
      }
    }
    if (match) return r.Zone;
  }
  return std::nullopt;
}

// Asks for page 1 with a limit of 1, so the choice of project is left to the platform's ordering.
tl::expected<DefaultProject, codes::CliError> FetchDefaultProjectCode(client::Client& c,
                                                                      const client::Context& base) {
  VORN_TRY_ASSIGN(auto resp,
                  c.Do(client::WithModule(base, "project"), "GET", "/api/project/vornProject/userPageProjects",
                       {client::WithQuery({{"page", {"1"}}, {"limit", {"1"}}}), client::WithDomain(),
                        client::WithIdempotent(true)}));
  if (!resp.Data) return DefaultProject{};
  auto page = DecodeProjectPage(*resp.Data);
  if (!page) return tl::unexpected(DecodeFailure("unmarshal user page projects", page.error()));
  // The code becomes the current project and goes into request headers; the
  // zone names the current region. Neither may hold a control character.
  for (const auto& [what, value] : {std::pair{"project code", &page->code}, std::pair{"project zone", &page->zone}}) {
    if (text::HasControl(*value)) {
      return tl::unexpected(codes::New(codes::kSystemError, codes::ErrorDetail(text::ControlRefusal(what, *value))));
    }
  }
  return std::move(*page);
}

}  // namespace auth
