/*
 * Translates between zone codes and display names by scanning one constant table from top to
 * bottom. Names that match no row come back as text instead of an error, so a region the table
 * lacks can still be passed on. Config::CurrentZoneCode joins the language choice with the name
 * lookup.
 */
#include "config/regions.h"

#include <array>

#include "config/config.h"
#include "text/text_util.h"

namespace config {
namespace {

// Views into string literals, so the table needs no allocation and the views stay valid for the
// whole run.
struct Row {
  std::string_view zone, zh, en;
};

constexpr std::array<Row, 29> kRegions{{
    {"none", "无", "None"},
    {"bj", "北京", "Beijing"},
    {"yq", "QOZ-云杉", "QOZ-Center"},
    {"qozd_center", "医学-云杉", "QOZD-Center1"},
    {"cq", "QOZ-重庆1", "QOZ-Chongqing1"},
    {"gz", "贵州", "Guizhou"},
    {"sugon", "QOZ-杭州1", "QOZ-Hangzhou1"},
    {"hz", "杭州", "Hangzhou"},
    {"qd", "QOZ-青岛1", "QOZ-Qingdao1"},
    {"hi", "QOZ-三亚1", "QOZ-Sanya1"},
    {"qozd", "医学-华南1", "QOZD-South1"},
    {"qozt", "科服-西南1", "qozt.Southwest1"},
    {"sz", "QOZ-深圳1", "QOZ-Shenzhen1"},
    {"wh", "QOZ-武汉1", "QOZ-Wuhan1"},
    {"oqmr", "QOZ-武汉2", "QOZ-Wuhan2"},
    {"sz_pelmar", "QOZ-Pelmar", "QOZ-Pelmar"},
    {"tencent", "腾讯云", "Tencent"},
    {"hw", "RVQ-华北1", "RVQ-North1"},
    {"tessar", "泰萨", "Tessar"},
    {"east2", "VORN-华东2", "VORN-East2"},
    {"ve", "VORN-华北2", "VORN-North2"},
    {"north4", "VORN-华北4", "VORN-North4"},
    {"ali", "VORN-华南1", "VORN-South1"},
    {"ltz", "VORN-绿苔组", "VORN-LTZ"},
    {"au", "澳洲", "Australia"},
    {"eu", "VORN-欧洲1", "VORN-EU1"},
    {"jp", "日本", "Japan"},
    {"sg", "VORN-新加坡1", "VORN-SG1"},
    {"us", "VORN-美国1", "VORN-US1"},
}};

}  // namespace

std::vector<RegionRecord> StaticRegions() {
  std::vector<RegionRecord> out;
  out.reserve(kRegions.size());
  for (const auto& r : kRegions)
    out.push_back({std::string(r.zone), "", std::string(r.zh), std::string(r.en)});
  return out;
}

// Codes are tried before names, so a name can't hide a code. "Beijing" under "zh" matches no code
// and no Chinese name, then the last scan finds the English column and gives "bj".
std::string ResolveZoneCode(std::string_view name, std::string_view lang) {
  std::string_view text = text::TrimSpace(name);
  if (text.empty()) return "";
  for (const auto& r : kRegions)
    if (r.zone == text) return std::string(text);
  // Any language other than exactly "zh", the empty one included, selects the English column.
  const bool zh = lang == "zh";
  for (const auto& r : kRegions)
    if ((zh ? r.zh : r.en) == text) return std::string(r.zone);
  for (const auto& r : kRegions)
    if (r.zh == text || r.en == text) return std::string(r.zone);
  return std::string(text);
}

std::string RegionName(std::string_view zone, std::string_view lang) {
  for (const auto& r : kRegions)
    if (r.zone == zone) return std::string(lang == "zh" ? r.zh : r.en);
  return std::string(zone);
}

// Name stays empty, as in StaticRegions; unlike ResolveZoneCode, the zone is not trimmed.
std::optional<RegionRecord> FindRegionByZone(std::string_view zone) {
  for (const auto& r : kRegions)
    if (r.zone == zone) return RegionRecord{std::string(r.zone), "", std::string(r.zh), std::string(r.en)};
  return std::nullopt;
}

// Settles the empty case as "zh" before a lookup, which would otherwise read an empty language as
// English.
std::string RegionLanguage(std::string_view language, std::string_view lang) {
  if (!language.empty()) return std::string(language);
  if (!lang.empty()) return std::string(lang);
  return "zh";
}

std::string Config::CurrentZoneCode() const { return ResolveZoneCode(CurrentRegion, RegionLanguage(Language, Lang));
}

}  // namespace config
