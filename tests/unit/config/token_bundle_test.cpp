/*
 * Checks the token bundle: whether its expiry time has come, how that time is parsed, and how the
 * bundle is written to and read from JSON. The expiry is kept as text, so IsExpired has to cope
 * with texts that are no time at all, and it counts those as expired.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "config/token_bundle.h"

namespace {

using namespace std::chrono;

std::string RFC3339(system_clock::time_point t) {
  std::time_t tt = system_clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

TEST(TokenBundle, IsExpired) {
  // The formatted times have no fraction. If now kept its own, the entry five minutes ahead would
  // fall just short of the limit and count as expired.
  const auto now = time_point_cast<seconds>(system_clock::now());
  struct Case {
    std::string expires;
    bool expired;
  } cases[] = {
      {RFC3339(now + minutes(4)), true},
      {RFC3339(now + minutes(6)), false},
      {RFC3339(now + minutes(5)), false},  // exactly five minutes ahead
      {"", true},
      {"soon", true},
      {"9999-12-31T23:59:59Z", false},
      {"  2999-01-01T00:00:00.123+08:00 ", false},
      {"2000-01-01 00:00:00", true},
  };
  for (const auto& c : cases) EXPECT_EQ((config::TokenBundle{"a", "", c.expires}.IsExpired(now)), c.expired) << c.expires;
}

TEST(TokenBundle, ParseExpiryTime) {
  auto utc = config::ParseExpiryTime("2030-01-01T08:00:00Z");
  auto offset = config::ParseExpiryTime("2030-01-01T16:00:00+08:00");
  ASSERT_TRUE(utc && offset);
  EXPECT_EQ(*utc, *offset);

  std::tm tm{};
  // tm_year counts from 1900, so 130 is 2030, and tm_mon stays 0 for January.
  tm.tm_year = 130;
  tm.tm_mday = 1;
  tm.tm_hour = 8;
  // A negative value lets mktime work out whether daylight saving time applies.
  tm.tm_isdst = -1;
  auto local = config::ParseExpiryTime("2030-01-01 08:00:00");
  ASSERT_TRUE(local);
  EXPECT_EQ(duration_cast<seconds>(local->time_since_epoch()).count(), static_cast<long long>(std::mktime(&tm)));

  for (const char* bad : {"2030-02-30 00:00:00", "2030-01-01T08:00:00", "x"}) {
    auto r = config::ParseExpiryTime(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), std::string("unparseable expiry time: \"") + bad + "\"");
  }
}

TEST(TokenBundle, JSON) {
  // An empty refresh token is left out, while an empty expiry is still written.
  EXPECT_EQ(config::BundleToJSON({"a", "", "e"}), R"({"access_token":"a","expires_at":"e"})");
  EXPECT_EQ(config::BundleToJSON({"a", "r", ""}), R"({"access_token":"a","refresh_token":"r","expires_at":""})");
  auto b = config::BundleFromJSON(R"({"Access_Token":"a","extra":1,"expires_at":"e"})");
  ASSERT_TRUE(b) << b.error();
  EXPECT_EQ(*b, (config::TokenBundle{"a", "", "e"}));
  EXPECT_FALSE(config::BundleFromJSON(R"({"access_token":5})"));
  EXPECT_FALSE(config::BundleFromJSON("not json"));
}

}  // namespace
