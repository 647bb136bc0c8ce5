/*
 * Checks matching a typed region to a zone, decoding the region and project answers, and the calls
 * that fetch them. The first tests work on plain values and tables. The RegionsAPI tests then run
 * a real client against a fake platform, so they also cover query strings, headers, error codes
 * and what is stored in the configuration. The client reads the project and zone from the
 * fixture's configuration through a callback, so a test can change them after setup.
 */
#include "auth/regions_api.h"

#include <gtest/gtest.h>

#include "support/home_fixture.h"
#include "client/client.h"
#include "config/config.h"
#include "jsonv/json.h"
#include "support/fake_platform.h"

namespace {

using config::RegionRecord;

// Reports bad test data without ending the test, and hands back an empty value in that case.
jsonv::Value J(std::string_view text) {
  auto v = jsonv::Parse(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : jsonv::Value();
}

TEST(MatchRegionInput, Table) {
  const std::vector<RegionRecord> yq_named = {{"yq", "QOZ-云杉", "", ""}};
  const std::vector<RegionRecord> two = {{"sz", "", "", ""}, {"bj", "Shenzhen", "", ""}, {"mars", "", "", ""}};
  // The input is trimmed and compared without regard to case. A region can match by its zone code,
  // its listed name or its built-in names, and the built-in names count in either language
  // whatever lang says. No match, or empty input, gives no value.
  struct Case {
    const char* input;
    const std::vector<RegionRecord>* regions;
    const char* lang;
    std::optional<std::string> zone;
  } cases[] = {
      {"  qoz-CENTER \t", &yq_named, "zh", "yq"},  // the built-in row's English name
      {"QOZ-云杉", &yq_named, "en", "yq"},          // the listed display name
      {"YQ", &yq_named, "zh", "yq"},                // the zone itself, any case
      {"nowhere", &yq_named, "zh", std::nullopt},
      {"", &yq_named, "zh", std::nullopt},
      {"shenzhen", &two, "zh", "bj"},               // the listed name wins over nothing earlier
      {"qoz-shenzhen1", &two, "zh", "sz"},          // sz's English name, first in the list
      {"qoz-深圳1", &two, "en", "sz"},
      {"MARS", &two, "zh", "mars"},                 // unknown zone matches by itself
      {"北京", &two, "zh", "bj"},                   // bj's table name (its listed name differs)
  };
  for (const auto& c : cases) EXPECT_EQ(auth::MatchRegionInput(c.input, *c.regions, c.lang), c.zone) << c.input;

  // The first listed region that matches wins.
  std::vector<RegionRecord> dup = {{"hz", "Same", "", ""}, {"gz", "same", "", ""}};
  EXPECT_EQ(auth::MatchRegionInput("SAME", dup, "zh"), "hz");
  // An entry without a name is matched by its table name in the language given.
  std::vector<RegionRecord> unnamed = {{"gz", "", "", ""}};
  EXPECT_EQ(auth::MatchRegionInput("guizhou", unnamed, "zh"), "gz");
}

TEST(DecodeRegionDict, Table) {
  // A non-empty value replaces the code as the zone, so north2 with value "ve" becomes "ve". Rows
  // that are not enabled, or have neither code nor value, are left out. A member of the wrong type
  // fails the whole list, and sort must be written as an integer, so even 1e2 is refused.
  struct Case {
    const char* data;
    std::vector<RegionRecord> want;
    bool fails;
  } cases[] = {
      {R"([{"code":"bj","name":"北京","value":"","enabled":true},{"code":"x","name":"X","enabled":false}])",
       {{"bj", "北京", "", ""}}, false},
      {R"([{"code":"north2","value":"ve","name":"VORN-华北2","sort":3,"enabled":true}])", {{"ve", "VORN-华北2", "", ""}}, false},
      {R"([{"CODE":"hz","Enabled":true,"extra":[1]}])", {{"hz", "", "", ""}}, false},  // names without regard to case
      {R"([{"code":"","value":"","enabled":true},{"code":null,"name":null,"enabled":true}])", {}, false},
      {R"([{"code":"hz","enabled":null}])", {}, false},
      {"null", {}, false},
      {"[]", {}, false},
      {R"([{"code":"hz","sort":"1","enabled":true}])", {}, true},
      {R"([{"code":"hz","sort":1.5,"enabled":true}])", {}, true},
      {R"([{"code":"hz","sort":1e2,"enabled":true}])", {}, true},
      {R"([{"code":7,"enabled":true}])", {}, true},
      {R"([{"code":"hz","enabled":"true"}])", {}, true},
      {R"({"code":"hz"})", {}, true},
      {R"(["hz"])", {}, true},
  };
  for (const auto& c : cases) {
    auto got = auth::DecodeRegionDict(J(c.data));
    // Compares both ways, so an unexpected success fails the test just as an unexpected error
    // does.
    ASSERT_EQ(!got, c.fails) << c.data;
    if (got) {
      EXPECT_EQ(*got, c.want) << c.data;
    }
  }
  // The row is not enabled, yet its bad sort still fails: types are checked before rows are
  // filtered. The error must name the member at fault.
  auto bad = auth::DecodeRegionDict(J(R"([{"sort":"x"}])"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().find("sort"), std::string::npos) << bad.error();
}

TEST(DecodeProjectPage, Table) {
  // The first record is returned, but the others are still checked: a numeric zone in the second
  // fails the page. Missing, null or empty records are no error and leave the three texts empty.
  struct Case {
    const char* data;
    const char* code;
    const char* name;
    const char* zone;
    bool fails;
  } cases[] = {
      {R"({"records":[{"code":"p1","name":"One","zone":"bj","id":9},{"code":"p2"}],"total":2})", "p1", "One", "bj", false},
      {R"({"records":[]})", "", "", "", false},
      {R"({"records":null})", "", "", "", false},
      {R"({})", "", "", "", false},
      {"null", "", "", "", false},
      {R"({"Records":[{"Code":"p3"}]})", "p3", "", "", false},
      {R"({"records":[{"code":5}]})", "", "", "", true},
      {R"({"records":[{"code":"p1"},{"zone":1}]})", "", "", "", true},
      {R"({"records":{}})", "", "", "", true},
      {R"([])", "", "", "", true},
  };
  for (const auto& c : cases) {
    auto got = auth::DecodeProjectPage(J(c.data));
    ASSERT_EQ(!got, c.fails) << c.data;
    // A failed result holds no project to compare.
    if (!got) continue;
    EXPECT_EQ(got->code, c.code) << c.data;
    EXPECT_EQ(got->name, c.name) << c.data;
    EXPECT_EQ(got->zone, c.zone) << c.data;
  }
}

// The calls against a fake platform, with a real client.
class RegionsAPI : public testsupport::TempHome {
 protected:
  void SetUp() override {
    testsupport::TempHome::SetUp();
    client::Settings s;
    s.base_url = fp.BaseURL();
    // The callback reads cfg when called, not when it is made. That is how a region set inside a
    // test reaches the headers of the next request.
    s.session = [this] {
      client::Session sess;
      sess.current_project = cfg.CurrentProject;
      sess.zone_code = cfg.CurrentZoneCode();
      return sess;
    };
    // Returns at once, so any pause the client asks for costs the test no time.
    s.sleeper = [](std::chrono::milliseconds, std::stop_token) { return true; };
    c = std::make_unique<client::Client>(std::move(s), nullptr);
  }
  // The client is declared last and therefore destroyed first, while the platform and the
  // configuration its callback refers to still exist.
  fake::FakePlatform fp;
  config::Config cfg;
  std::unique_ptr<client::Client> c;
};

constexpr const char* kDict = "/api/system/vornDict/misc/listByParentCode";
constexpr const char* kPage = "/api/project/vornProject/userPageProjects";

TEST_F(RegionsAPI, EnsureFetchesOnceThenReadsTheConfiguration) {
  fp.On("GET", kDict, fake::Answer::Json(R"({"code":0,"data":[{"code":"bj","name":"北京","value":"","enabled":true},)"
                                         R"({"code":"yq","name":"","enabled":true},{"code":"x","name":"X","enabled":false}]})"));
  cfg.Language = "en";
  auto got = auth::EnsureAvailableRegions(&cfg, *c);
  // The first call returns the names as the platform sent them, so yq has none. The configuration
  // gets the built-in name instead, and the saved file is checked for it too.
  EXPECT_EQ(got, (std::vector<RegionRecord>{{"bj", "北京", "", ""}, {"yq", "", "", ""}}));
  EXPECT_EQ(cfg.AvailableRegions, (std::vector<std::string>{"北京", "QOZ-Center"}));
  EXPECT_NE(ReadConfig().find("QOZ-Center"), std::string::npos);
  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  // The colon of core:zone must arrive percent-encoded as %3A.
  EXPECT_EQ(reqs[0].raw_query, "parentCode=core%3Azone");
  EXPECT_FALSE(reqs[0].HasHeader("X-Domain-Type"));

  // The second call is answered from the configuration, which is why yq now carries the stored
  // name and the request count stays at one.
  auto again = auth::EnsureAvailableRegions(&cfg, *c);
  EXPECT_EQ(again, (std::vector<RegionRecord>{{"bj", "北京", "", ""}, {"yq", "QOZ-Center", "", ""}}));
  EXPECT_EQ(fp.Count("GET", kDict), 1u);
}

TEST_F(RegionsAPI, EnsureDropsFailures) {
  fp.On("GET", kDict, fake::Answer::Json(R"({"code":0,"data":[{"code":"bj","sort":"1","enabled":true}]})"));
  // A failure here shows only as an empty list, with the configuration untouched. Calling
  // FetchAvailableRegions directly brings out the error itself.
  EXPECT_TRUE(auth::EnsureAvailableRegions(&cfg, *c).empty());
  EXPECT_TRUE(cfg.AvailableRegions.empty());
  auto err = auth::FetchAvailableRegions(*c);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().CliCode(), 99999);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with this prefix. The rest of the message is left open.
  EXPECT_EQ(jsonv::Write(err.error().data).rfind("{\"error\":\"unmarshal region dict: ", 0), 0u) << jsonv::Write(err.error().data);

  // An answer code the registry lacks falls back to the system row.
  fp.On("GET", kDict, fake::Answer::Code(70555, "nope"));
  err = auth::FetchAvailableRegions(*c);
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error().CliCode(), 99999);
}

TEST_F(RegionsAPI, DefaultProjectCarriesDomainHeaders) {
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":[{"code":"p9","name":"Nine","zone":"sz"}]}})"));
  // The region's display name is resolved to the zone code sz, which the request must send as
  // X-Zone. No project is set, so X-Domain-Code must be missing.
  cfg.CurrentRegion = "QOZ-深圳1";
  auto got = auth::FetchDefaultProjectCode(*c);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->code, "p9");
  EXPECT_EQ(got->name, "Nine");
  EXPECT_EQ(got->zone, "sz");
  auto req = fp.Requests().at(0);
  // One record is enough, since the first project on the page is the one used.
  EXPECT_EQ(req.raw_query, "limit=1&page=1");
  EXPECT_EQ(req.Header("X-Zone"), "sz");
  EXPECT_EQ(req.Header("X-Domain-Type"), "21");
  EXPECT_FALSE(req.HasHeader("X-Domain-Code"));

  // Replaces the earlier answer for the same route, so the next call meets records of the wrong
  // type.
  fp.On("GET", kPage, fake::Answer::Json(R"({"code":0,"data":{"records":"x"}})"));
  auto bad = auth::FetchDefaultProjectCode(*c);
  ASSERT_FALSE(bad);
  EXPECT_EQ(jsonv::Write(bad.error().data).rfind("{\"error\":\"unmarshal user page projects: ", 0), 0u);

  // An unknown answer code under the project module takes the project fallback row.
  fp.On("GET", kPage, fake::Answer::Code(41999, "x"));
  bad = auth::FetchDefaultProjectCode(*c);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().CliCode(), 40099);
}

}  // namespace
