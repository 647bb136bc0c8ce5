// Plan steps and parameter-check rows made from info payloads.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "unit/wdl/json_text.h"
#include "wdl/plan.h"

namespace {

using wdltest::Parse;

// Names are gathered from the flags, then the comma list, then the plain arguments, and a name
// that comes again keeps its first place. Only the list is split at commas: the flag "a,b" stays
// one name, while "A, ,C" gives A and C. White space is trimmed, the wide space U+3000 included,
// and what is then empty is dropped.
TEST(WdlPlanNames, FlagsThenListThenWords) {
  using Names = std::vector<std::string>;
  struct Case {
    Names n;
    std::string csv;
    Names args;
    Names want;
  } cases[] = {
      {{"B"}, "A, ,C", {"D"}, {"B", "A", "C", "D"}},
      {{"a,b", "  "}, "", {}, {"a,b"}},
      {{}, "x,,x", {" y "}, {"x", "x", "y"}},
      {{}, "", {"", " "}, {}},
      {{"\u3000A\u3000"}, ",", {}, {"A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wdl::CollectWdlNames(c.n, c.csv, c.args), c.want) << c.csv;
}

// One JSON value is read in two ways. The version is the default text form, so an array keeps its
// brackets, its nulls as <nil> and its inner blanks. The tags are a comma list whose elements are
// trimmed and whose null or empty elements are left out: [" x ", "", 3, "y"] becomes "x,3,y".
TEST(WdlPlanText, VersionsAndTags) {
  struct Case {
    const char* value;
    const char* version;
    const char* tags;
  } cases[] = {
      {"null", "", ""},
      {R"(" 1.2 ")", "1.2", "1.2"},
      {"1.1", "1.1", "1.1"},
      {"2", "2", "2"},
      {"1000000", "1e+06", "1e+06"},
      {R"(["a", null, "b"])", "[a <nil> b]", "a,b"},
      {R"([" x ", "", 3, "y"])", "[ x   3 y]", "x,3,y"},
      {"[]", "[]", ""},
      {R"("a,b")", "a,b", "a,b"},
      {"true", "true", "true"},
  };
  for (const auto& c : cases) {
    const jsonv::Value v = Parse(c.value);
    EXPECT_EQ(wdl::FormatWdlVersion(v), c.version) << c.value;
    EXPECT_EQ(wdl::FormatWdlTags(v), c.tags) << c.value;
  }
}

// The same payload is changed between the checks, so each later block builds on the values left by
// the one before it.
TEST(WdlPlanStep, FoundAndMissing) {
  wdl::InfoPayload p;
  p.name = "Stored";
  p.description = "  does things ";
  p.official_tag = "VORN";
  p.version = Parse("1.1");
  p.tags = Parse(R"(["x","y"])");
  EXPECT_EQ(jsonv::Write(wdl::BuildWdlPlanStep("asked", "step1", &p).ToJSON()),
            R"({"step":"step1","name":"Stored","WDL_name":"Stored","intro":"does things","official_tag":"VORN",)"
            R"("version":"1.1","tags":"x,y","description":"  does things "})");

  // A blank description makes the intro fall back to the name asked for, yet " " is still written
  // as the description. An empty tag and null tags leave their members out.
  p.description = " ";
  p.official_tag = "";
  p.tags = nullptr;
  EXPECT_EQ(jsonv::Write(wdl::BuildWdlPlanStep("asked", "step2", &p).ToJSON()),
            R"({"step":"step2","name":"Stored","WDL_name":"Stored","intro":"asked","version":"1.1","description":" "})");

  // A blank stored name counts as no workflow at all and gives the same step as a null payload.
  p.name = "  ";
  const char* missing = R"({"step":"step3","name":"asked","WDL_name":"asked","intro":"No such wdl"})";
  EXPECT_EQ(jsonv::Write(wdl::BuildWdlPlanStep("asked", "step3", &p).ToJSON()), missing);
  EXPECT_EQ(jsonv::Write(wdl::BuildWdlPlanStep("asked", "step3", nullptr).ToJSON()), missing);
}

TEST(WdlPlanSteps, Extract) {
  struct Case {
    const char* data;
    // An object whose names are blank still counts as a step, with an empty name, while the number
    // 7 beside it is skipped.
    std::vector<std::string> names;  // empty: nothing extracted
  } cases[] = {
      {R"({"wdl_plan":[{"step":"step1","name":"A"},{"step":"step2","WDL_name":"B"},7,{"name":" ","WDL_name":" "}]})",
       {"A", "B", ""}},
      {R"([{"name":"A","version":1.5}])", {"A"}},
      {R"({"wdl_plan":[]})", {}},
      {R"({"other":[{"name":"A"}]})", {}},
      {R"({"wdl_plan":{"wdl_plan":[{"name":"A"}]}})", {"A"}},
      {R"([1, "x", null])", {}},
      {R"("text")", {}},
  };
  for (const auto& c : cases) {
    auto steps = wdl::ExtractWdlPlanSteps(Parse(c.data));
    ASSERT_EQ(steps.has_value(), !c.names.empty()) << c.data;
    if (!steps) continue;
    std::vector<std::string> names;
    for (const auto& s : *steps) names.push_back(s.name);
    EXPECT_EQ(names, c.names) << c.data;
  }
  // A step needs no name to be taken. Its numeric version is turned into the text "1.5".
  auto steps = wdl::ExtractWdlPlanSteps(Parse(R"([{"step":"s","intro":"i","version":1.5,"official_tag":"T"}])"));
  ASSERT_TRUE(steps.has_value());
  EXPECT_EQ((*steps)[0].step, "s");
  EXPECT_EQ((*steps)[0].version, "1.5");
  EXPECT_EQ((*steps)[0].official_tag, "T");
}

// A missing default value and an empty description leave their members out of the row instead of
// writing them empty.
TEST(WdlParameterRows, FromInputs) {
  EXPECT_TRUE(wdl::TranslateWdlParamsForAI(std::nullopt).empty());
  const wdl::WdlParams inputs = std::vector<wdl::WdlParam>{
      {.name = "n", .type = "Int", .required = true, .default_value = "3", .description = "count"},
      {.name = "opt", .type = "File", .required = false, .default_value = std::nullopt, .description = ""},
  };
  auto rows = wdl::TranslateWdlParamsForAI(inputs);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(jsonv::Write(rows[0].ToJSON()),
            R"({"参数名":"n","类型":"Int","必填/选填":"必填","默认值":"3","说明":"count"})");
  EXPECT_EQ(jsonv::Write(rows[1].ToJSON()), R"({"参数名":"opt","类型":"File","必填/选填":"选填"})");
}

}  // namespace
