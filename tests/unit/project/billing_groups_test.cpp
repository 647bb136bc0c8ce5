/*
 * Checks how billing records and user mappings are decoded from JSON, turned into list rows and
 * searched by name. The creator column takes two steps: CreatorIDsToLookUp picks the ids that
 * still need a name, then BuildBillingListItems joins the records with the names found. Filtering
 * works on finished rows, while FindBillingGroupByName works on decoded records.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "project/billing_groups.h"
#include "project/user_names.h"

namespace {

using Strings = std::vector<std::string>;

// A decoding error is recorded without ending the test, and an empty list is returned so that the
// caller's own checks still run.
std::vector<project::BillingRecord> Decode(const char* json) {
  auto v = jsonv::Parse(json);
  EXPECT_TRUE(v) << json;
  auto groups = project::DecodeBillingRecords(*v);
  EXPECT_TRUE(groups) << json << ": " << (groups ? "" : groups.error());
  return groups ? *groups : std::vector<project::BillingRecord>{};
}

// Codes 1 to 5 have names; the other numbers tried, zero and a negative included, keep their value
// in the text.
TEST(MapBillingStatus, Cases) {
  struct Case {
    int64_t in;
    const char* want;
  } cases[] = {{1, "normal"},      {2, "low_balance"}, {3, "arrears"},    {4, "data_pending_cleanup"},
               {5, "data_cleaned"}, {0, "unknown_0"},   {7, "unknown_7"},  {-2, "unknown_-2"}};
  for (const auto& c : cases) EXPECT_EQ(project::MapBillingStatus(c.in), c.want) << c.in;
}

TEST(BillingRecords, WrongTypeFailsTheWholeList) {
  for (const char* bad : {R"([{"status":"1"}])", R"([{"name":3}])", R"([{"createByUser":"u"}])", R"({"name":"x"})",
                          R"([{"status":1.5}])"}) {
    EXPECT_FALSE(project::DecodeBillingRecords(*jsonv::Parse(bad))) << bad;
  }
}

TEST(BillingRows, CreatorAndDate) {
  auto groups = Decode(R"([
      {"name":"A","status":1,"createBy":"u1","createTime":"2026-01-02 03:04:05","createByUser":{"username":"alice"}},
      {"name":"B","status":7,"createBy":"u2","createTime":"2026-01"},
      {"name":"C","status":2,"createBy":"u2","createByUser":{"username":""}},
      {"name":"D","status":3,"createBy":"u3"},
      {"name":"E","status":4}])");
  EXPECT_EQ(project::CreatorIDsToLookUp(groups), (Strings{"u2", "u3"}));  // u1 has a name; u2 asked once
  // Row B finds u2 in the map, and so does row C, since an empty username in the record counts as
  // none. A full time is cut to its date, while the shorter "2026-01" stays whole.
  auto rows = project::BuildBillingListItems(groups, {{"u2", "bob"}, {"u3", ""}});
  // The loop below indexes want by row, so a sixth row would read past its end.
  ASSERT_EQ(rows.size(), 5u);
  struct Want {
    const char* status;
    const char* creator;
    const char* date;
  } want[] = {{"normal", "alice", "2026-01-02"},
              {"unknown_7", "bob", "2026-01"},
              {"low_balance", "bob", ""},
              {"arrears", "u3", ""},  // an empty mapped name falls back to the id
              {"data_pending_cleanup", "", ""}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].Status, want[i].status) << i;
    EXPECT_EQ(rows[i].Creator, want[i].creator) << i;
    EXPECT_EQ(rows[i].CreateDate, want[i].date) << i;
  }
}

// The keyword is trimmed and matched without case as part of the name: " a " finds research-A but
// not Ops.
TEST(FilterBillingByName, Cases) {
  std::vector<project::BillingListItem> rows = {{"research-A", "", "", ""}, {"Ops", "", "", ""}, {"科研组", "", "", ""}};
  struct Case {
    const char* keyword;
    Strings want;
  } cases[] = {
      {"", {"research-A", "Ops", "科研组"}},
      {"   ", {"research-A", "Ops", "科研组"}},
      {"RESEARCH", {"research-A"}},
      {" a ", {"research-A"}},
      {"科研", {"科研组"}},
      {"x", {}},
  };
  for (const auto& c : cases) {
    Strings got;
    for (const auto& r : project::FilterBillingByName(rows, c.keyword)) got.push_back(r.BillingGroup);
    EXPECT_EQ(got, c.want) << c.keyword;
  }
}

// Both sides are trimmed and the first match wins: "lab" takes BG1, stored as " lab ", ahead of
// BG3. Blanks inside a name count, so " la b " finds nothing.
TEST(FindBillingGroupByName, TrimmedExactCaseSensitive) {
  auto groups = Decode(R"([{"name":" lab ","code":"BG1"},{"name":"Lab","code":"BG2"},{"name":"lab","code":"BG3"}])");
  struct Case {
    const char* name;
    const char* code;  // nullptr: not found
  } cases[] = {{"lab", "BG1"}, {"  lab\t", "BG1"}, {"Lab", "BG2"}, {"LAB", nullptr}, {" la b ", nullptr}};
  for (const auto& c : cases) {
    auto got = project::FindBillingGroupByName(groups, c.name);
    if (c.code == nullptr) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_EQ(got.error().CliCode(), 40207);
      EXPECT_EQ(got.error().ExitCode(), 5);
      EXPECT_EQ(got.error().data.get("name")->as_string(), c.name);
    } else {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(got->Code, c.code) << c.name;
    }
  }
  auto missing = project::FindBillingGroupByName(groups, " \"x\" ");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().data.get("error")->as_string(), R"(billing group " \"x\" " not found)");
}

// An empty id, an empty or absent username and a null user are skipped without an error, which
// leaves u1 alone. A string in place of a user, or a number as username, fails the whole mapping.
TEST(DecodeUserMapping, Cases) {
  auto good = project::DecodeUserMapping(
      *jsonv::Parse(R"({"u1":{"username":"alice"},"u2":{"username":""},"":{"username":"ghost"},"u3":null,"u4":{}})"));
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, (std::map<std::string, std::string>{{"u1", "alice"}}));
  for (const char* bad : {R"([])", R"({"u1":"alice"})", R"({"u1":{"username":5}})"}) {
    EXPECT_FALSE(project::DecodeUserMapping(*jsonv::Parse(bad))) << bad;
  }
}

}  // namespace
