// WDL type texts and the parameter lists of a workflow detail.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "unit/wdl/json_text.h"
#include "wdl/params.h"

namespace {

using wdltest::Obj;

TEST(WdlType, ShownTypeRequiredAndDefault) {
  struct Case {
    const char* text;
    const char* type;
    bool required;
    const char* def;
  } cases[] = {
      {"File", "File", true, ""},
      {"String?", "String", false, ""},
      {"Int (optional, default = 3)", "Int", true, "3"},
      {"Float? (optional, default = 0.5)", "Float", false, "0.5"},
      {"File? (optional)", "File", false, ""},
      {"Array[File]", "Array[File]", true, ""},
      {"Array[File]?", "Array[File]", false, ""},
      {"Array[String?]", "Array[String]", true, ""},
      {"Array[Array[String]]", "Array[Array[String]]", true, ""},
      {"Map[String,String]", "Map", true, ""},
      {"Array[Map[String,String]]", "Map", true, ""},
      {"Pair[Int,String]", "Pair", true, ""},
      {"Map[String, Array[File]]", "Array[Array[]]", true, ""},
      {"String (optional, default = 'a b')", "String", true, "'a b'"},
      {"Array [File]", "Map", true, ""},
      {" Int", "", true, ""},
      // The default needs a value before the closing bracket; a later
      // "default =" still counts.
      {"Int (default = )", "Int", true, ""},
      {"Int (default=)(default=\t7 )", "Int", true, "7"},
      {"Int (default = 3", "Int", true, "3"},
      // A word that merely contains Array is no nested array.
      {"Map[String, MyArray]", "Map", true, ""},
  };
  for (const auto& c : cases) {
    const wdl::WdlTypeParse p = wdl::ParseWdlType(c.text, "main.x");
    EXPECT_EQ(wdl::GetWdlTypeStr(p), c.type) << c.text;
    EXPECT_EQ(p.required, c.required) << c.text;
    EXPECT_EQ(p.def, c.def) << c.text;
    EXPECT_EQ(p.target_key, "main.x");
  }
}

TEST(WdlType, LongTextIsReadWithoutRecursion) {
  const std::string text = "String (default = " + std::string(1 << 20, 'x') + ")";
  EXPECT_EQ(wdl::ParseWdlType(text, "k").def.size(), size_t{1} << 20);
}

TEST(WdlParams, InputsTakeShortNameDefaultAndDescriptionByFullKey) {
  const jsonv::Object detail = Obj(R"js({
    "inputs": {"main.sample_name": "String", "main.n": "Int (optional, default = 3)", "flat": 5},
    "outputs": {"main.report": "File (default = x)"}})js");
  const jsonv::Object desc = Obj(R"({"main.n": {"param_des": "count"}, "sample_name": {"param_des": "wrong key"},
                                     "flat": "not an object"})");

  auto inputs = wdl::BuildWdlParamsJson(detail, "inputs", desc, wdl::ParamKind::Input);
  ASSERT_TRUE(inputs.has_value());
  ASSERT_EQ(inputs->size(), 3u);
  EXPECT_EQ(jsonv::Write((*inputs)[0].ToJSON()), R"({"name":"sample_name","type":"String","required":true})");
  EXPECT_EQ(jsonv::Write((*inputs)[1].ToJSON()),
            R"({"name":"n","type":"Int","required":true,"default":"3","description":"count"})");
  // A value that is not text is read through its text form.
  EXPECT_EQ(jsonv::Write((*inputs)[2].ToJSON()), R"({"name":"flat","type":"","required":true})");

  auto outputs = wdl::BuildWdlParamsJson(detail, "outputs", desc, wdl::ParamKind::Output);
  ASSERT_TRUE(outputs.has_value());
  EXPECT_EQ(jsonv::Write(wdl::ParamsToJSON(outputs)), R"([{"name":"report","type":"File","required":true}])");
}

TEST(WdlParams, NoParametersIsNull) {
  for (const char* detail : {R"({})", R"({"inputs":{}})", R"({"inputs":null})", R"({"inputs":["a"]})",
                             R"({"inputs":"File"})"}) {
    auto list = wdl::BuildWdlParamsJson(Obj(detail), "inputs", {}, wdl::ParamKind::Input);
    EXPECT_FALSE(list.has_value()) << detail;
    EXPECT_EQ(jsonv::Write(wdl::ParamsToJSON(list)), "null");
  }
}

}  // namespace
