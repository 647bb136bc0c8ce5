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

namespace {

// A detail whose `inputs` holds `n` inputs named "m.<i>" with the rule
// `rule`, and an `input_desc` of one description `desc` long.
jsonv::Object Declared(size_t n, const std::string& rule, size_t desc = 0) {
  std::string s = R"({"inputs":{)";
  for (size_t i = 0; i < n; ++i) s += (i ? ",\"m." : "\"m.") + std::to_string(i) + "\":\"" + rule + "\"";
  s += R"(},"input_desc":{"m.0":{"param_des":")" + std::string(desc, 'd') + R"("}}})";
  return jsonv::Parse(s)->as_object();
}

std::string Result(const tl::expected<void, std::string>& r) { return r ? "ok" : r.error(); }

// The inputs are bounded by their number and by the text of their names,
// rules and descriptions, whichever they pass first.
TEST(WdlParams, InputsBoundedByNumberAndText) {
  const std::string too_many = "too many inputs: more than 100000 in one workflow";
  const std::string too_large = "too large: the inputs of one workflow take more than 16 MiB";
  const size_t most = wdl::kMaxWorkflowInputs;
  // 100,000 names "m.0" to "m.99999" take 688,890 bytes.
  const size_t text_left = wdl::kMaxWorkflowInputsText - 688890;
  const size_t rule_left = wdl::kMaxWorkflowInputsText - 3;  // beside the name "m.0"
  struct Case {
    const char* name;
    jsonv::Object detail;
    std::string want;
  } cases[] = {
      {"the most inputs", Declared(most, ""), "ok"},
      {"one input more", Declared(most + 1, ""), too_many},
      {"the most text, in a description", Declared(most, "", text_left), "ok"},
      {"a byte more", Declared(most, "", text_left + 1), too_large},
      {"the most text, in a rule", Declared(1, std::string(rule_left, 'r')), "ok"},
      {"a byte more, in a rule", Declared(1, std::string(rule_left + 1, 'r')), too_large},
      {"no inputs", jsonv::Object(), "ok"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Result(wdl::CheckWorkflowInputs(c.detail)), c.want) << c.name;
    EXPECT_EQ(wdl::IsDetailPastBounds(c.want), c.want != "ok") << c.name;
  }
}

// A detail of `n` parameters "m.<i>" with the rule `rule` (JSON text) under
// `member`, and `extra` (members' JSON text) after them.
jsonv::Object WithParams(const char* member, size_t n, const std::string& rule, const std::string& extra = "") {
  std::string s = std::string("{\"") + member + "\":{";
  for (size_t i = 0; i < n; ++i) s += (i ? ",\"m." : "\"m.") + std::to_string(i) + "\":" + rule;
  s += "}" + extra + "}";
  return jsonv::Parse(s)->as_object();
}

std::string Quoted(size_t n) { return "\"" + std::string(n, 'r') + "\""; }
// A number of `n` digits, beyond the largest double from 310 on.
std::string Digits(size_t n) { return "1" + std::string(n - 1, '0'); }

// The outputs are bounded apart from the inputs, by their number and by the
// text of their names and rules; a rule or a description that is not a
// string counts its JSON text ({"a":""} is 8 bytes) against the same bound
// as the strings, a number beyond the largest double the text it came as,
// which the output writes. The inputs are read first.
TEST(WdlParams, OutputsAndTextsThatAreNoStringsBounded) {
  const std::string too_many = "too many outputs: more than 100000 in one workflow";
  const std::string too_large = "too large: the outputs of one workflow take more than 16 MiB";
  const std::string inputs_too_large = "too large: the inputs of one workflow take more than 16 MiB";
  const size_t most = wdl::kMaxWorkflowOutputs;
  const size_t left = wdl::kMaxWorkflowOutputsText - 3;  // beside the name "m.0"
  const std::string object_rule = R"({"a":)" + Quoted(left - 8) + "}";
  const std::string object_desc = R"(,"input_desc":{"m.0":{"param_des":{"a":)";
  struct Case {
    const char* name;
    jsonv::Object detail;
    std::string want;
  } cases[] = {
      {"the most outputs", WithParams("outputs", most, "null"), "ok"},
      {"one output more", WithParams("outputs", most + 1, "null"), too_many},
      {"the most text, in an output's rule", WithParams("outputs", 1, Quoted(left)), "ok"},
      {"a byte more", WithParams("outputs", 1, Quoted(left + 1)), too_large},
      {"the most text, in an object rule", WithParams("outputs", 1, object_rule), "ok"},
      {"a byte more, in an object rule", WithParams("outputs", 1, R"({"a":)" + Quoted(left - 7) + "}"), too_large},
      {"an object rule of an input", WithParams("inputs", 1, R"({"a":)" + Quoted(left - 7) + "}"), inputs_too_large},
      {"the most text, in an object description",
       WithParams("inputs", 1, "null", object_desc + Quoted(left - 12) + "}}}"), "ok"},
      {"a byte more, in an object description",
       WithParams("inputs", 1, "null", object_desc + Quoted(left - 11) + "}}}"), inputs_too_large},
      {"the most text, in a rule beyond the largest double", WithParams("outputs", 1, Digits(left)), "ok"},
      {"a digit more", WithParams("outputs", 1, Digits(left + 1)), too_large},
      {"an input's rule beyond the largest double", WithParams("inputs", 1, Digits(left + 1)), inputs_too_large},
      {"the most text, in a description beyond the largest double",
       WithParams("inputs", 1, "null", R"(,"input_desc":{"m.0":{"param_des":)" + Digits(left - 4) + "}}"), "ok"},
      {"a digit more, in a description",
       WithParams("inputs", 1, "null", R"(,"input_desc":{"m.0":{"param_des":)" + Digits(left - 3) + "}}"),
       inputs_too_large},
      {"inputs and outputs of the most text each",
       WithParams("outputs", 1, Quoted(left), R"(,"inputs":{"m.0":)" + Quoted(left) + "}"), "ok"},
      {"inputs past theirs read first",
       WithParams("outputs", most + 1, "null", R"(,"inputs":{"m.0":)" + Quoted(left + 1) + "}"), inputs_too_large},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Result(wdl::CheckWorkflowDetail(c.detail)), c.want) << c.name;
    EXPECT_EQ(wdl::IsDetailPastBounds(c.want), c.want != "ok") << c.name;
  }
  // A run and a task read no outputs: the inputs alone are checked.
  EXPECT_EQ(Result(wdl::CheckWorkflowInputs(WithParams("outputs", most + 1, "null"))), "ok");
}

// Each declared name takes the value of the same name, found once for each
// given member: names not declared are passed over, and a name declared
// twice (built, never decoded) takes the value at each place.
TEST(WdlParams, ValuesFoundByDeclaredName) {
  jsonv::Object declared = Obj(R"({"a":1,"b":2,"c":3})");
  declared.members().emplace_back("a", jsonv::Value(4));
  const jsonv::Object given = Obj(R"({"x":"-","c":"C","a":"A","y":"-"})");
  std::vector<std::string> got;
  for (const jsonv::Value* v : wdl::ValuesByName(declared, &given)) got.push_back(v ? v->as_string() : "none");
  EXPECT_EQ(got, (std::vector<std::string>{"A", "none", "C", "A"}));
  const auto none = wdl::ValuesByName(declared, nullptr);
  EXPECT_EQ(none, std::vector<const jsonv::Value*>(4, nullptr));
  EXPECT_TRUE(wdl::ValuesByName(jsonv::Object(), &given).empty());
}

}  // namespace
