/*
 * Checks how the Ruzivar address is chosen from two addresses fixed at build time.
 * DeriveRuzivarBaseURL picks one of them from the platform address, ResolveRuzivarBaseURL prefers
 * an address set in the configuration, and IsDerivedRuzivarBaseURL tells whether an address is one
 * of the two built-in ones.
 */
#include <gtest/gtest.h>

#include "build_config.h"
#include "config/config.h"
#include "config/ruzivar_base.h"

namespace {

const std::string kRelease = VORN_RUZIVAR_RELEASE_URL;
const std::string kTest = VORN_RUZIVAR_TEST_URL;

TEST(RuzivarBase, EndpointsAreDistinctOrigins) {
  EXPECT_NE(kRelease, kTest);
  // Calling back() needs a non-empty string, so both build settings must have a value.
  EXPECT_NE(kRelease.back(), '/');
  EXPECT_NE(kTest.back(), '/');
}

TEST(RuzivarBase, Derive) {
  struct Case {
    const char* base;
    const std::string& want;
  } cases[] = {
      {"https://platform.example.com", kRelease},
      {"https://test.example.com", kTest},
      {"  https://api.TEST-zone.example.com  ", kTest},
      {"https://contest.example.com", kTest},  // "test" anywhere counts
      {"", kRelease},
      {"https://tes.t.example.com", kRelease},
  };
  for (const auto& c : cases) EXPECT_EQ(config::DeriveRuzivarBaseURL(c.base), c.want) << c.base;
}

// A null configuration gives the release address. A blank override such as "   " counts as unset,
// so the address is derived from BaseURL; a real one is trimmed and loses its trailing slashes.
TEST(RuzivarBase, Resolve) {
  EXPECT_EQ(config::ResolveRuzivarBaseURL(nullptr), kRelease);
  struct Case {
    const char* base;
    const char* ruzivar;
    std::string want;
  } cases[] = {
      {"https://platform.example.com", "", kRelease},
      {"https://test.example.com", "   ", kTest},
      {"https://test.example.com", "https://my.assistant.example///", "https://my.assistant.example"},
      {"https://platform.example.com", "  https://x.example/  ", "https://x.example"},
  };
  for (const auto& c : cases) {
    config::Config cfg;
    cfg.BaseURL = c.base;
    cfg.RuzivarBaseURL = c.ruzivar;
    EXPECT_EQ(config::ResolveRuzivarBaseURL(&cfg), c.want) << c.base << " / " << c.ruzivar;
  }
}

TEST(RuzivarBase, IsDerived) {
  struct Case {
    std::string u;
    bool want;
  } cases[] = {
      {kRelease, true},
      {kTest, true},
      {" " + kRelease + "//", true},
      {kTest + "/ ", true},
      {kRelease + "/api", false},
      {"https://other.example", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config::IsDerivedRuzivarBaseURL(c.u), c.want) << c.u;
  // Compared case included.
  std::string upper = kRelease;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // An address without lowercase letters would equal its uppercase form, and the check below would
  // then mean nothing.
  if (upper != kRelease) {
    EXPECT_FALSE(config::IsDerivedRuzivarBaseURL(upper));
  }
}

}  // namespace
