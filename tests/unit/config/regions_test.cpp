/*
 * Checks the built-in region table, then the lookups that turn a typed region name into a zone
 * code and a zone code back into a label. The last test joins them through a Config, whose
 * CurrentRegion holds a label and whose language fields steer the lookup. Nothing here needs
 * set-up or touches the disk.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "config/regions.h"

namespace {

// Sampling the first, twelfth and last rows together with the count of 29 catches an inserted,
// dropped or moved row.
TEST(Regions, TableHas29RowsInOrderAndCopiesAreFresh) {
  auto rows = config::StaticRegions();
  ASSERT_EQ(rows.size(), 29u);
  EXPECT_EQ(rows.front(), (config::RegionRecord{"none", "", "无", "None"}));
  EXPECT_EQ(rows[11], (config::RegionRecord{"qozt", "", "科服-西南1", "qozt.Southwest1"}));
  EXPECT_EQ(rows.back(), (config::RegionRecord{"us", "", "VORN-美国1", "VORN-US1"}));
  for (const auto& r : rows) EXPECT_TRUE(r.Name.empty()) << r.Zone;
  // Changing the returned rows must not reach the table, so a second call still starts with
  // "none".
  rows[0].Zone = "changed";
  EXPECT_EQ(config::StaticRegions()[0].Zone, "none");
}

TEST(Regions, ResolveZoneCode) {
  struct Case {
    const char* name;
    const char* lang;
    const char* zone;
  } cases[] = {
      {" bj ", "en", "bj"},
      {"北京", "en", "bj"},          // found in the either-column pass
      {"Beijing", "zh", "bj"},
      {"beijing", "zh", "beijing"},  // case-sensitive; unknown text is its own code
      {"", "zh", ""},
      {"   ", "en", ""},
      {"\xE3\x80\x80北京\xE3\x80\x80", "zh", "bj"},  // full-width blanks trimmed
      {"QOZ-Pelmar", "zh", "sz_pelmar"},
      {"None", "en", "none"},
      {"Tencent", "zh", "tencent"},
      {"QOZ-云杉", "", "yq"},
  };
  for (const auto& c : cases) EXPECT_EQ(config::ResolveZoneCode(c.name, c.lang), c.zone) << c.name << "/" << c.lang;
}

TEST(Regions, RegionNameAndFind) {
  EXPECT_EQ(config::RegionName("yq", "zh"), "QOZ-云杉");
  EXPECT_EQ(config::RegionName("yq", "en"), "QOZ-Center");
  EXPECT_EQ(config::RegionName("yq", ""), "QOZ-Center");
  // Language codes are compared with case, so "ZH" falls back to the English label just as ""
  // does.
  EXPECT_EQ(config::RegionName("yq", "ZH"), "QOZ-Center");
  EXPECT_EQ(config::RegionName("xyz", "zh"), "xyz");
  // Unlike ResolveZoneCode, RegionName does not trim: " yq" matches no zone and comes back
  // unchanged.
  EXPECT_EQ(config::RegionName(" yq", "zh"), " yq");

  auto hz = config::FindRegionByZone("hz");
  ASSERT_TRUE(hz);
  EXPECT_EQ(hz->ZhName, "杭州");
  EXPECT_FALSE(config::FindRegionByZone("HZ"));
  EXPECT_FALSE(config::FindRegionByZone("Tencent"));
}

TEST(Regions, CurrentZoneCode) {
  config::Config c;
  EXPECT_EQ(c.CurrentZoneCode(), "");
  c.CurrentRegion = "QOZ-Shenzhen1";
  for (const char* lang : {"zh", "en"}) {
    c.Language = lang;
    EXPECT_EQ(c.CurrentZoneCode(), "sz");
  }
  c.CurrentRegion = "QOZ-深圳1";
  // With both fields empty the language is "zh"; otherwise RegionLanguage takes its first argument
  // if that is not empty, else the second.
  c.Language = "";
  c.Lang = "";
  EXPECT_EQ(c.CurrentZoneCode(), "sz");
  EXPECT_EQ(config::RegionLanguage("", ""), "zh");
  EXPECT_EQ(config::RegionLanguage("", "en"), "en");
  EXPECT_EQ(config::RegionLanguage("zh", "en"), "zh");
}

}  // namespace
