// Identifiers typed for workflows and tasks, and the delete targets.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "wdl/identifiers.h"
#include "wdl/rm.h"

namespace {

using Ids = std::vector<std::string>;

// Pieces are trimmed at both ends and dropped when nothing is left, so " a , b,,c " gives a, b, c
// and "," gives nothing. Duplicates and inner blanks stay: "x y" is one identifier.
TEST(WdlIdentifiers, SplitAndMerged) {
  struct Split {
    const char* raw;
    Ids want;
  } splits[] = {
      {" a , b,,c ", {"a", "b", "c"}}, {"   ", {}}, {"", {}}, {",", {}}, {"a,a", {"a", "a"}}, {"x y", {"x y"}},
  };
  for (const auto& c : splits) EXPECT_EQ(wdl::SplitCommaIdentifiers(c.raw), c.want) << c.raw;

  // The member may be one string or an array. Each string in an array is split again at its
  // commas, and elements that are not strings are skipped. A missing member gives an empty list.
  struct Merged {
    const char* json;
    Ids want;
  } merged[] = {
      {R"({"id":"a, b"})", {"a", "b"}},
      {R"({"id":["a,b"," c ",""]})", {"a", "b", "c"}},
      {R"({"id":["a",1,null,"b"]})", {"a", "b"}},
      {R"({"id":""})", {}},
      {R"({"other":"a"})", {}},
  };
  for (const auto& c : merged) {
    auto m = jsonv::Parse(c.json);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(wdl::WdlRmIdentifiersFromMerged(m->as_object(), "id"), c.want) << c.json;
  }
}

// An ID is exactly 24 hex digits in either case; the text is not trimmed first.
TEST(WdlIdentifiers, LooksLikeWorkflowID) {
  struct Case {
    std::string text;
    bool want;
  } cases[] = {
      {"6a58745c50902677e2e68c27", true}, {"6A58745C50902677E2E68C27", true}, {"6a58745c50902677e2e68c2", false},
      {"6a58745c50902677e2e68c277", false}, {"6a58745c50902677e2e68c2g", false}, {"", false},
      {" 6a58745c50902677e2e68c2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::LooksLikeWorkflowID(c.text), c.want) << c.text;
}

// Value and kind together make the key, so "a" as an ID and "a" as a name both stay, in order of
// first appearance.
TEST(WdlIdentifiers, DedupeKeepsKindsApart) {
  const std::vector<wdl::RmTarget> in = {{"a", true}, {"b", true}, {"a", true}, {"a", false}, {"b", true}};
  std::vector<std::string> got;
  for (const auto& t : wdl::DedupeWdlRmTargets(in)) got.push_back((t.by_id ? "id:" : "name:") + t.value);
  EXPECT_EQ(got, (Ids{"id:a", "id:b", "name:a"}));
}

}  // namespace
