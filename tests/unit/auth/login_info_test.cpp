/*
 * Checks how login information is decoded from JSON and then merged into the configuration. Info
 * and Fresh supply the two sides of a merge, and the tests look at the return value as well as the
 * fields changed. Region names depend on the language settled by the same merge, so several tests
 * set both together.
 */
#include <gtest/gtest.h>

#include "auth/login_info.h"
#include "config/config.h"
#include "jsonv/json.h"

namespace {

// The user name is set here, so information made by this helper is never empty, even without
// zones.
auth::LoginInfo Info(std::vector<std::string> zones, std::string def_zone = "", std::string lang = "") {
  auth::LoginInfo i;
  i.Username = "alice";
  i.VisibleZones = std::move(zones);
  i.DefaultZone = std::move(def_zone);
  i.DefaultLang = std::move(lang);
  return i;
}

// Both language fields start out equal, and the tests expect a merge to change them together.
config::Config Fresh(std::string lang = "en") {
  config::Config c;
  c.Lang = lang;
  c.Language = lang;
  return c;
}

TEST(LoginInfo, DecodeMembersAndTypes) {
  // Member names match in any case, as USER shows, and unknown members are ignored. The id, user
  // name and defaults are trimmed, while zone codes keep their blanks, as " yq" does.
  auto ok = auth::DecodeLoginInfo(*jsonv::Parse(
      R"({"USER":{"id":" h1 ","username":" bob ","userExtra":{"preference":{"global":{"defaultZone":" bj ","defaultLang":"zh-CN"}}}},"visibleZones":["bj"," yq"],"extra":1})"));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->UserHashID, "h1");
  EXPECT_EQ(ok->Username, "bob");
  EXPECT_EQ(ok->DefaultZone, "bj");
  EXPECT_EQ(ok->DefaultLang, "zh-CN");
  EXPECT_EQ(ok->VisibleZones, (std::vector<std::string>{"bj", " yq"}));

  EXPECT_FALSE(auth::DecodeLoginInfo(*jsonv::Parse(R"({"user":{"id":5}})")));
  EXPECT_FALSE(auth::DecodeLoginInfo(*jsonv::Parse(R"({"visibleZones":"bj"})")));
  EXPECT_FALSE(auth::DecodeLoginInfo(*jsonv::Parse(R"("text")")));
  auto empty = auth::DecodeLoginInfo(jsonv::Value());
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, auth::LoginInfo{});
}

TEST(LoginInfo, EmptyInfoChangesNothing) {
  config::Config c = Fresh();
  // This copy lets the comparison catch a change in any field the configuration's equality covers,
  // not just in those named here.
  config::Config before = c;
  auth::LoginInfo empty;
  EXPECT_FALSE(auth::ApplyLoginInfo(&c, &empty));
  EXPECT_EQ(c, before);
  EXPECT_FALSE(auth::ApplyLoginInfo(nullptr, &empty));
  EXPECT_FALSE(auth::ApplyLoginInfo(&c, nullptr));
}

TEST(LoginInfo, LanguageAndRegionNames) {
  config::Config c = Fresh("en");
  auto info = Info({"bj", "qq"}, "", "zh-CN");
  EXPECT_TRUE(auth::ApplyLoginInfo(&c, &info));
  EXPECT_EQ(c.Lang, "zh");
  EXPECT_EQ(c.Language, "zh");
  // A zone without a known name, such as qq, is listed under its own code, while bj takes its name
  // in the new language.
  EXPECT_EQ(c.AvailableRegions.at(1), "qq");
  EXPECT_EQ(c.AvailableRegions.at(0), "北京");
  EXPECT_FALSE(auth::ApplyLoginInfo(&c, &info));  // the same information again

  config::Config e = Fresh("en");
  // An unsupported language leaves the current one in place, so the region names come out in
  // English.
  auto fr = Info({"bj", "qq"}, "", "fr");
  auth::ApplyLoginInfo(&e, &fr);
  EXPECT_EQ(e.Lang, "en");
  EXPECT_EQ(e.AvailableRegions, (std::vector<std::string>{"Beijing", "qq"}));
  EXPECT_EQ(e.CurrentUser, "alice");
}

TEST(LoginInfo, DefaultRegionPick) {
  // With no default, yq is preferred over the earlier bj. A default is taken if it is among the
  // visible zones; sz is not, so the first zone, bj, is used. A region already set stays, even an
  // unknown one.
  struct Case {
    std::vector<std::string> zones;
    std::string def;
    std::string current;
    std::string want_zone;  // zone whose English name is expected; "" keeps `current`
  } cases[] = {
      {{"bj", "yq"}, "", "", "yq"},
      {{"bj", "yq"}, "bj", "", "bj"},
      {{"bj", "qq"}, "sz", "", "bj"},
      {{"bj", "yq"}, "", "Somewhere", ""},
  };
  for (const auto& k : cases) {
    config::Config c = Fresh("en");
    c.CurrentRegion = k.current;
    auto info = Info(k.zones, k.def);
    auth::ApplyLoginInfo(&c, &info);
    if (k.want_zone.empty()) {
      EXPECT_EQ(c.CurrentRegion, k.current);
    } else {
      // Merging just the expected zone into a fresh configuration yields its English name, so the
      // table can hold zone codes instead of display names.
      config::Config probe = Fresh("en");
      auto only = Info({k.want_zone});
      auth::ApplyLoginInfo(&probe, &only);
      EXPECT_EQ(c.CurrentRegion, probe.AvailableRegions.at(0)) << k.def;
    }
  }
}

TEST(LoginInfo, NormalizeLang) {
  EXPECT_EQ(auth::NormalizeLang("zh-CN"), "zh");
  EXPECT_EQ(auth::NormalizeLang(" ZH "), "zh");
  EXPECT_EQ(auth::NormalizeLang("en_US"), "en");
  EXPECT_EQ(auth::NormalizeLang("fr"), "");
}

}  // namespace
