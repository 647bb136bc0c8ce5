/*
 * Finds the regions a user may choose and matches typed text to one of them.
 * EnsureAvailableRegions prefers the list in the config; without one it calls
 * FetchAvailableRegions, which reads the platform's dictionary, and stores the names in the config
 * for later runs. MatchRegionInput then compares the input with such a list, ignoring letter case
 * and outer blanks, and gives back the zone code.
 */
#include "project/regions.h"

#include <utf8proc.h>

#include "client/client.h"
#include "config/config.h"
#include "project/decode.h"

namespace project {

namespace {

std::string Lower(std::string_view s) {
  std::string out;
  utf8proc_ssize_t i = 0;
  const auto n = static_cast<utf8proc_ssize_t>(s.size());
  while (i < n) {
    utf8proc_int32_t cp = 0;
    // len is the bytes read and w below the bytes written; they can differ. The Kelvin sign takes
    // 3 bytes and its lower case "k" takes 1, so the input must advance by len.
    auto len = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()) + i, n - i, &cp);
    // A byte that isn't valid UTF-8 is copied unchanged. Stepping past it by one keeps the loop
    // from standing still.
    if (len <= 0) {
      out.push_back(s[static_cast<size_t>(i)]);
      ++i;
      continue;
    }
    utf8proc_uint8_t buf[4];
    auto w = utf8proc_encode_char(utf8proc_tolower(cp), buf);
    out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(w));
    i += len;
  }
  return out;
}

std::string TrimSpace(std::string_view s) {
  const char* ws = " \t\n\r\v\f";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  // For " ab " the first kept index is 1 and the last is 2, so the length is 2 - 1 + 1 = 2.
  return std::string(s.substr(b, s.find_last_not_of(ws) - b + 1));
}

}  // namespace

tl::expected<std::vector<config::RegionRecord>, codes::CliError> FetchAvailableRegions(client::Client* c) {
  if (c == nullptr) return tl::unexpected(codes::New(99999, codes::ErrorDetail("http client not available in context")));
  client::Query q;
  q["parentCode"] = {"core:zone"};
  auto resp = c->Do(client::WithModule({}, "system"), "GET", "/api/system/vornDict/misc/listByParentCode",
                    {client::WithQuery(std::move(q)), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(resp.error());
  std::vector<config::RegionRecord> out;
  if (!resp->Data || resp->Data->is_null()) return out;
  auto fail = [](const std::string& why) {
    return tl::unexpected(codes::New(99999, codes::ErrorDetail("unmarshal region dict: " + why)));
  };
  if (!resp->Data->is_array()) return fail("cannot unmarshal into a list");
  for (const auto& item : resp->Data->as_array()) {
    if (item.is_null()) continue;
    auto obj = decode::AsObject(item, "data");
    if (!obj) return fail(obj.error());
    std::string code, name, value;
    int64_t sort = 0;
    bool enabled = false;
    decode::Status st = decode::Text(**obj, "code", code);
    // Each read runs only if the one before succeeded, so st holds the first failure.
    if (st) st = decode::Text(**obj, "name", name);
    if (st) st = decode::Text(**obj, "value", value);
    if (st) st = decode::Int(**obj, "sort", sort);
    if (st) st = decode::Bool(**obj, "enabled", enabled);
    // This precedes the enabled test, so a malformed entry fails the whole fetch even if it is
    // disabled.
    if (!st) return fail(st.error());
    // `value` takes precedence as the zone; `code` stands in only when it is empty.
    const std::string zone = value.empty() ? code : value;
    if (!enabled || zone.empty()) continue;
    out.push_back(config::RegionRecord{zone, name, "", ""});
  }
  return out;
}

std::vector<config::RegionRecord> EnsureAvailableRegions(client::Client* c, config::Config* cfg) {
  const std::string lang = cfg ? (cfg->Language.empty() ? cfg->Lang : cfg->Language) : std::string();
  std::vector<config::RegionRecord> out;
  if (cfg != nullptr && !cfg->AvailableRegions.empty()) {
    for (const auto& entry : cfg->AvailableRegions) {
      out.push_back(config::RegionRecord{config::ResolveZoneCode(entry, lang), entry, "", ""});
    }
    return out;
  }
  if (c == nullptr) return out;
  auto fetched = FetchAvailableRegions(c);
  // A failed fetch gives an empty list, so callers can't tell it from a platform with no regions.
  if (!fetched) return out;
  // An empty answer leaves the config alone. The save's result is ignored, so the fetched regions
  // are returned even if writing fails.
  if (!fetched->empty() && cfg != nullptr) {
    cfg->AvailableRegions.clear();
    for (const auto& r : *fetched) {
      // Names are stored, not zones; on a later run ResolveZoneCode turns each entry back into a
      // zone.
      cfg->AvailableRegions.push_back(!r.Name.empty() ? r.Name : config::RegionName(r.Zone, lang));
    }
    (void)config::Save(*cfg);
  }
  return *fetched;
}

std::optional<std::string> MatchRegionInput(std::string_view input, const std::vector<config::RegionRecord>& regions,
                                            std::string_view lang) {
  const std::string key = Lower(TrimSpace(input));
  for (const auto& r : regions) {
    const std::string display = !r.Name.empty() ? r.Name : config::RegionName(r.Zone, lang);
    bool hit = Lower(r.Zone) == key || Lower(display) == key;
    if (!hit) {
      // The built-in table's Chinese and English names both match whatever `lang` is. The first
      // region that matches wins, and its Zone is returned as spelled in the list, so " AB-1 "
      // gives "ab-1".
      if (auto row = config::FindRegionByZone(r.Zone)) hit = Lower(row->ZhName) == key || Lower(row->EnName) == key;
    }
    if (hit) return r.Zone;
  }
  return std::nullopt;
}

}  // namespace project
