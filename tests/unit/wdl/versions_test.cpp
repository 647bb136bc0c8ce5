// The order of workflow versions and the two rules of a new version.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "wdl/versions.h"

namespace {

// Pins how dotted versions are ordered, how the highest one is picked from a workflow row, and how
// a new version is judged against the current and the highest. Segments compare as numbers, so
// 1.10 is above 1.9 and 1.01 equals 1.1, while an extra segment makes 1.0.0 higher than 1.0. The
// other two tests build on this order.
TEST(WdlVersions, Compare) {
  struct Case {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"1.10", "1.9", 1},       {"1.01", "1.1", 0},    {"1.0", "1.0.0", -1},   {"1.2", "1.a", -1},
      {"V2", "2", 1},           {"2.0-beta", "2.0", 1}, {"1", "1.", 0},        {"+1", "1", 0},
      {"-1", "0", -1},          {"", "", 0},            {"1.1.2", "1.1.3", -1}, {"1..2", "1.0.2", -1},
      // Beyond 64 bits a segment is compared as bytes, without overflow.
      {"99999999999999999999", "9", 1},  {"1.99999999999999999999", "1.100000000000000000000", 1},
      {"9223372036854775807", "9223372036854775806", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wdl::CompareWorkflowVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, which keeps the order consistent whichever side a
    // version stands on.
    EXPECT_EQ(wdl::CompareWorkflowVersions(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

// Entries that are not objects are skipped, so the bare "3.0" loses to the number 2, which is read
// as text. A missing or wrongly shaped list gives an empty result.
TEST(WdlVersions, MaxOfTheRow) {
  struct Case {
    const char* row;
    const char* want;
  } cases[] = {
      {R"({"version_list":[{"version":"1.9"},{"version":"1.10"},{"version":"1.2"}]})", "1.10"},
      {R"({"version_list":[{"version":"1.01"},{"version":"1.1"}]})", "1.01"},  // the first of equals
      {R"({"version_list":["3.0",{"version":""},{"version":2}]})", "2"},
      {R"({"version_list":["3.0"]})", ""},
      {R"({"version_list":{}})", ""},
      {R"({})", ""},
  };
  for (const auto& c : cases) {
    auto row = jsonv::Parse(c.row);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(wdl::MaxWorkflowVersion(row->as_object()), c.want) << c.row;
  }
}

TEST(WdlVersions, NewVersionRules) {
  auto row = jsonv::Parse(R"({"name":"wf","version_list":[{"version":"1.1.2"},{"version":"1.1.3"}]})");
  ASSERT_TRUE(row.has_value());
  struct Case {
    const char* current;
    const char* next;
    bool below_current;  // refused by the first rule
    bool below_max;      // refused by the second rule
  } cases[] = {
      {"1.1.2", "1.1.5", false, false}, {"1.1.2", "1.1.3", false, true}, {"1.1.2", "1.1.1", true, false},
      {"1.1.2", "1.1.2", false, false}, {"1.0", "1.0.0", false, true},   {"1.1.2", "", false, false},
  };
  for (const auto& c : cases) {
    // The first rule is not asked about an empty version; the second must let it pass.
    if (*c.next != '\0') {
      EXPECT_EQ(!wdl::ValidateNewVersion(c.current, c.next), c.below_current) << c.next;
    }
    EXPECT_EQ(!wdl::ValidateNewVersionAgainstMax(row->as_object(), c.current, c.next, ""), c.below_max) << c.next;
  }
  auto refused = wdl::ValidateNewVersionAgainstMax(row->as_object(), "1.1.2", "1.1.3", "");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().CliCode(), 30607);
  EXPECT_EQ(refused.error().Hint("en"), "workflow wf new version/1.1.3 is less than the current max version 1.1.3!");
  EXPECT_EQ(refused.error().Hint("zh"), "workflow wf 更新版本/1.1.3小于当前最大版本 1.1.3!");
  // A name given by the caller replaces the row's own name in the message.
  EXPECT_EQ(wdl::ValidateNewVersionAgainstMax(row->as_object(), "1.1.2", "1.1.3", "New").error().Hint("en"),
            "workflow New new version/1.1.3 is less than the current max version 1.1.3!");

  auto texts = jsonv::Parse(R"({"version_list":["9.9"]})");  // no usable maximum: any step up passes
  EXPECT_TRUE(wdl::ValidateNewVersionAgainstMax(texts->as_object(), "1.0", "1.1", ""));
}

}  // namespace
