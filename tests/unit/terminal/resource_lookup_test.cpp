/*
 * Checks how a requested resource name becomes an id and a display label. ResolveResourceFromItems
 * searches a list already at hand, while ResolveResourceID gets the list from the assistant
 * server, played here by a local fake. Failures carry the CLI code 83004 and keep their text in
 * the error's data object, under "error" and, when nothing matches, also under "hint".
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "jsonv/json.h"
#include "support/fake_assistant.h"
#include "terminal/resource_lookup.h"

namespace {

using terminal::ResourceOption;

// A missing field, a value that is no string and data that is no object all read as "<absent>",
// which keeps a missing hint distinct from an empty one.
std::string Detail(const codes::CliError& e, std::string_view key) {
  const jsonv::Value* v = e.data.is_object() ? e.data.as_object().find(key) : nullptr;
  return v && v->is_string() ? v->as_string() : "<absent>";
}

// Blanks are ignored on both sides of the comparison. The label reads "label (model value)" when
// both are set, falls back to the one that is set, and is empty when neither is.
TEST(ResourceLookup, MatchesByIDThenModelValue) {
  const ResourceOption g1{"g1", "gpu-a10", "A10", ""};
  struct Case {
    std::string name;
    std::vector<ResourceOption> sizes;
    std::string requested;
    std::string id;
    std::string label;
  } cases[] = {
      {"id with blanks", {g1}, "  g1 ", "g1", "A10 (gpu-a10)"},
      {"model value", {g1}, "gpu-a10", "g1", "A10 (gpu-a10)"},
      {"no label", {{"g1", "gpu-a10", "", ""}}, "g1", "g1", "gpu-a10"},
      {"no model value", {{"g1", "", "A10", ""}}, "g1", "g1", "A10"},
      {"neither", {{"g1", "", "", ""}}, "g1", "g1", ""},
      {"blanks around stored values", {{" g1 ", " m ", " L ", ""}}, "g1", "g1", "L (m)"},
      // One walk of the list: a model value match counts at its position.
      {"first match wins", {{"a", "x", "", ""}, {"x", "", "", ""}}, "x", "a", "x"},
  };
  for (const auto& c : cases) {
    auto r = terminal::ResolveResourceFromItems(c.sizes, c.requested);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->id, c.id) << c.name;
    EXPECT_EQ(r->label, c.label) << c.name;
  }
}

// Only ids that are not empty are listed: of "a", "" and "b" the hint names "a, b". With no id to
// name, the base sentence stands without the bracketed list.
TEST(ResourceLookup, NoMatchNamesTheValidIDs) {
  const std::string base = "请使用 vorn terminal ls_resource 查看可用规格";
  struct Case {
    std::vector<ResourceOption> sizes;
    std::string hint;
  } cases[] = {
      {{{"a", "", "", ""}, {"", "m", "", ""}, {"b", "", "", ""}}, base + "（当前有效 id: a, b）"},
      {{{"", "m", "", ""}}, base},
      {{}, base},
  };
  for (const auto& c : cases) {
    auto r = terminal::ResolveResourceFromItems(c.sizes, " G1 ");  // case counts
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().CliCode(), 83004);
    EXPECT_EQ(Detail(r.error(), "error"), "无效的 resource_id: G1");
    EXPECT_EQ(Detail(r.error(), "hint"), c.hint);
  }
}

class ResourceIDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A proxy set in the environment could take the requests away from the local fake.
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(v);
    rc.BaseURL = fa.BaseURL();
  }
  fake::FakeAssistant fa;  // strict: an unexpected request fails the test
  terminal::RuzivarClient rc;
};

// No answer is registered, so a request to the strict fake would fail the test.
TEST_F(ResourceIDTest, BlankRequestAsksNothing) {
  auto r = terminal::ResolveResourceID(rc, "tok", "1", "P1", "yq", "   ");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "");
  EXPECT_EQ(r->label, "");
}

TEST_F(ResourceIDTest, ListFailureIsAnOpenFailure) {
  fa.On(fake::AssistantCall::ResourceCfg, fake::AssistantRejected("3", "nope"));
  auto r = terminal::ResolveResourceID(rc, "tok", "1", "P1", "yq", "g1");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().CliCode(), 83004);
  EXPECT_EQ(Detail(r.error(), "error"),
            "ruzivar POST /chat_svr/intelligent_analysis_get_resource_cfg failed (ret=3): nope");
  EXPECT_EQ(Detail(r.error(), "hint"), "<absent>");
}

}  // namespace
