#pragma once
// The built-in region table and the translation between zone codes and the
// display names users see. All comparisons are exact and case-sensitive.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace config {

struct RegionRecord {
  std::string Zone;    // zone code as the server knows it
  std::string Name;    // display name from the user's list; empty in the built-in table
  std::string ZhName;  // Chinese display name
  std::string EnName;  // English display name

  bool operator==(const RegionRecord&) const = default;
};

// A fresh copy of the 29 built-in rows in table order.
std::vector<RegionRecord> StaticRegions();

// Zone code for a display name or zone code (blanks trimmed): a zone code as
// is, else the name in the language's column, else in either column, else the
// trimmed text itself. Empty for empty or blank text.
std::string ResolveZoneCode(std::string_view name, std::string_view lang);

// ZhName (lang exactly "zh") or EnName of the zone's row; the zone itself when unknown.
std::string RegionName(std::string_view zone, std::string_view lang);

// The first row whose zone equals `zone` exactly.
std::optional<RegionRecord> FindRegionByZone(std::string_view zone);

// The language that region names are shown in: `language`, else `lang`, else "zh".
std::string RegionLanguage(std::string_view language, std::string_view lang);

}  // namespace config
