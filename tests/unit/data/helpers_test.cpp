// The shared data helpers: answers to y/N, integers at the start of a text,
// task ids, the cross-region switch, byte counts, zone and project.
#include <gtest/gtest.h>

#include <regex>

#include "config/config.h"
#include "data/helpers.h"
#include "jsonv/json.h"
#include "support/scoped_env.h"

namespace {

// Surrounding blanks, tabs and line ends are dropped and case is ignored before the whole word is
// compared.
TEST(ConfirmYes, OnlyYAndYes) {
  for (const char* a : {"y", "Y", "yes", "YES", "Yes", "  yes  ", "y\n", "\tY\r\n"}) {
    EXPECT_TRUE(data::ConfirmYes(a)) << "[" << a << "]";
  }
  // A prefix such as "ye", a longer word such as "yess" and a blank inside the word are refused,
  // which shows the match covers the entire answer.
  for (const char* a : {"", " ", "n", "no", "ye", "yess", "y es", "yes please", "是", "1", "true"}) {
    EXPECT_FALSE(data::ConfirmYes(a)) << "[" << a << "]";
  }
}

// Leading spaces and tabs are skipped but a newline is not, and reading stops at the first
// character that is no digit: "0x1F" gives 0 and "1.5" gives 1. One step past either 64-bit limit
// gives no value rather than a clamped one.
TEST(StringToInt, ReadsTheLeadingInteger) {
  struct Case {
    const char* in;
    bool ok;
    long long want;
  } cases[] = {
      {"42", true, 42},
      {"   42", true, 42},
      {"\t42", true, 42},
      {"42 apples", true, 42},
      {"42abc", true, 42},
      {"-7", true, -7},
      {"+9", true, 9},
      {"0x1F", true, 0},
      {"007", true, 7},
      {"9223372036854775807", true, 9223372036854775807LL},
      {"-9223372036854775808", true, (-9223372036854775807LL - 1)},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"abc", false, 0},
      {"-", false, 0},
      {"+ 5", false, 0},
      {"\n42", false, 0},
      {"  \n42", false, 0},
      {"1.5", true, 1},
  };
  for (const auto& c : cases) {
    auto v = data::StringToInt(c.in);
    EXPECT_EQ(v.has_value(), c.ok) << "[" << c.in << "]";
    // The number is compared only when a value is both present and expected, since dereferencing
    // an empty result is undefined.
    if (v && c.ok) {
      EXPECT_EQ(*v, c.want) << "[" << c.in << "]";
    }
  }
}

// Keys are tried in the order taskId, task_id, id. Null, an empty string and "<nil>" count as
// missing. Numbers keep their written digits: 2085665045460115458 lies above 2^53, so a trip
// through a double could change it, and 1e3 stays "1e3".
TEST(EnsureTaskID, FirstUsableKey) {
  struct Case {
    const char* data;
    const char* want;  // nullptr: the made-up id
  } cases[] = {
      {R"({"taskId":"t1","task_id":"t2","id":"t3"})", "t1"},
      {R"({"taskId":null,"task_id":"t2"})", "t2"},
      {R"({"taskId":"","task_id":"t2"})", "t2"},
      {R"({"id":12345})", "12345"},
      {R"({"id":1.5})", "1.5"},
      {R"({"taskId":2085665045460115458})", "2085665045460115458"},
      {R"({"taskId":1e3})", "1e3"},
      {R"({"id":true})", "true"},
      {R"({"id":"<nil>"})", nullptr},
      {R"({"other":"x"})", nullptr},
      {R"({})", nullptr},
      {R"("t1")", nullptr},
      {R"(null)", nullptr},
  };
  // 2024-03-05 06:07:08 UTC.
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1709618828));
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.data);
    ASSERT_TRUE(v) << c.data;
    // The clock is passed in, so the made-up id has a known date to match against.
    std::string id = data::EnsureTaskID(&*v, "file-copy", now);
    if (c.want) {
      EXPECT_EQ(id, c.want) << c.data;
    } else {
      // The six time digits stay open here because the stamp is in local time, which depends on
      // the machine's zone.
      EXPECT_TRUE(std::regex_match(id, std::regex("file-copy-2024030[56][0-9]{6}"))) << c.data << " gave " << id;
    }
  }
  // Without a clock argument the stamp can't be known beforehand, so only its form of 14 digits is
  // checked.
  EXPECT_TRUE(std::regex_match(data::EnsureTaskID(nullptr, "file-move"), std::regex("file-move-[0-9]{14}")));
}

// With the zone fixed for the scope, the stamp can be compared exactly: 06:07:08 UTC comes out as
// 14:07:08, eight hours ahead.
TEST(EnsureTaskID, LocalTimeOfDay) {
  testsupport::ScopedTimeZone tz;
  auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1709618828));
  EXPECT_EQ(data::EnsureTaskID(nullptr, "file-copy", now), "file-copy-20240305140708");
}

// The switch blocks copying only for 0, no, off and false in any case. The value is not trimmed,
// so " false" still allows, as do unset, empty and unknown words like "disabled".
TEST(AssertCrossRegionCopyAvailable, Values) {
  struct Case {
    std::optional<std::string> value;
    bool allowed;
  } cases[] = {
      {std::nullopt, true}, {"", true},       {"1", true},      {"true", true},  {" false", true},
      {"false ", true},     {"0", false},     {"no", false},    {"NO", false},   {"off", false},
      {"Off", false},       {"false", false}, {"FALSE", false}, {"n", true},     {"disabled", true},
  };
  for (const auto& c : cases) {
    auto r = data::AssertCrossRegionCopyAvailable(c.value);
    EXPECT_EQ(r.has_value(), c.allowed) << (c.value ? *c.value : "<unset>");
    if (!r) {
      EXPECT_EQ(r.error().CliCode(), 10610);
      EXPECT_EQ(r.error().ExitCode(), 7);
      EXPECT_EQ(jsonv::Write(r.error().data), R"({"error":"跨片区复制已被禁用"})");
    }
  }
  // Called without an argument, the check takes the value from the environment. The variable is
  // removed again so that later tests in the same process don't inherit it.
  setenv("VORN_CROSS_REGION_COPY_ENABLED", "Off", 1);
  EXPECT_FALSE(data::AssertCrossRegionCopyAvailable());
  unsetenv("VORN_CROSS_REGION_COPY_ENABLED");
  EXPECT_TRUE(data::AssertCrossRegionCopyAvailable());
}

TEST(FormatSize, Units) {
  struct Case {
    long long n;
    const char* want;
  } cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1.00K"},
      {1025, "1.00K"},
      {1152, "1.12K"},
      {1048575, "1024.00K"},
      {1048576, "1.00M"},
      {1099511627775LL, "1024.00G"},
      {1099511627776LL, "1.00T"},
      {-5, "-5B"},
      {-2048, "-2048B"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::FormatSize(c.n), c.want) << c.n;
}

// A null configuration yields two empty strings instead of failing, and blanks around the region
// are trimmed.
TEST(ZoneProjectFromCfg, CurrentZoneAndProject) {
  auto [z0, p0] = data::ZoneProjectFromCfg(nullptr);
  EXPECT_EQ(z0, "");
  EXPECT_EQ(p0, "");
  config::Config cfg;
  cfg.CurrentProject = "P7";
  cfg.CurrentRegion = "  cn-x  ";
  auto [z, p] = data::ZoneProjectFromCfg(&cfg);
  EXPECT_EQ(z, "cn-x");
  EXPECT_EQ(p, "P7");
}

}  // namespace
