// The parameters of a workflow edit: which input is refused, and with what.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "wdl/edit_params.h"

namespace {

// Checks how merged command input becomes the parameters of an edit, and which error code a bad
// value gets. The first test runs inputs through the conversion and compares codes, with 0 for
// accepted. The second looks at an accepted result, its kept fields and its identifier, and at two
// of the single checks.
TEST(WdlEditParams, Refusals) {
  // When several values are bad, the first check decides: the row with new version 1.1 below 1.2
  // and the short name "x" gives the version's 30607, not the name's 30605. A blank input_module
  // passes, but one that is not blank must parse as JSON.
  struct Case {
    const char* identifier;
    const char* merged;
    int code;  // 0: accepted
  } cases[] = {
      {" ", R"({"current_version":"1"})", 30604},
      {"w", R"({})", 30604},
      {"w", R"({"current_version":2})", 30604},
      {"w", R"({"current_version":" 1"})", 0},  // kept with its blank
      {"w", R"({"current_version":"1.2","new_version":"1.1","new_name":"x"})", 30607},
      {"w", R"({"current_version":"1","new_name":"ab"})", 30605},
      {"w", R"({"current_version":"1","new_name":"abc\n"})", 30605},
      {"w", R"({"current_version":"1","new_name":"abç"})", 30605},
      {"w", R"({"current_version":"1","new_name":"a-_1"})", 0},
      {"w", R"({"current_version":"1","is_subscribe":"y","is_public_wdl":"YES"})", 30606},
      {"w", R"({"current_version":"1","official_workflow":true})", 0},  // not text: not checked
      {"w", R"({"current_version":"1","input_module":" [1, 2] "})", 0},
      {"w", R"({"current_version":"1","input_module":"  "})", 0},
      {"w", R"({"current_version":"1","input_module":"{"})", 30602},
  };
  for (const auto& c : cases) {
    auto merged = jsonv::Parse(c.merged);
    ASSERT_TRUE(merged.has_value()) << c.merged;
    auto p = wdl::WdlEditParamsFromMerged(c.identifier, merged->as_object());
    EXPECT_EQ(p ? 0 : p.error().CliCode(), c.code) << c.merged;
  }
}

TEST(WdlEditParams, FieldsAndIdentifier) {
  // "name" is no editable field and is dropped, while the empty description and the null tag count
  // as edits and are kept.
  auto merged = jsonv::Parse(R"({"current_version":"1","description":"","omics":["WGS", " RNA"],)"
                             R"("name":"ignored","workflow_tag":null,"is_public_wdl":"Yes"})");
  auto p = wdl::WdlEditParamsFromMerged(" 6a58745c50902677e2e68c27 ", merged->as_object());
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->identifier, "6a58745c50902677e2e68c27");
  // The identifier is trimmed first; what remains is 24 hex digits and is taken as an id, not a
  // name.
  EXPECT_TRUE(p->by_id);
  // The version is held apart from the fields, and the list of omics is already joined into one
  // text.
  EXPECT_EQ(jsonv::Write(jsonv::Value(p->fields)),
            R"({"description":"","is_public_wdl":"Yes","omics":"WGS,RNA","workflow_tag":null})");

  auto bad = wdl::ValidateYesNo("is_public_wdl", "y\"");
  ASSERT_FALSE(bad);
  // The value is quoted in the hint, so its own quote appears escaped.
  EXPECT_EQ(bad.error().Hint("en"), R"(Invalid value for is_public_wdl ("y\""); only yes or no is allowed)");
  // A name of 128 letters is still accepted.
  EXPECT_EQ(wdl::ValidateWorkflowName(std::string(128, 'a')).has_value(), true);
}

}  // namespace
