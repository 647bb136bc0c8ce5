// Workflow run inputs: value conversion, the input rules and the batch
// look-up's waits.
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "output/text_form.h"
#include "support/fake_platform.h"
#include "task/list_body.h"
#include "unit/data/data_rig.h"
#include "wdl/run_inputs.h"
#include "wdl/run_submit.h"

namespace wdl {
namespace {

// HTML escaping is off so that characters such as & and < appear in the expected texts as
// themselves.
std::string Compact(const jsonv::Value& v) { return jsonv::Write(v, {.indent = false, .escape_html = false}); }

// Falls back to the whole data when there is no "error" text, so a failed check still shows what
// the error held.
std::string DetailOf(const codes::CliError& e) {
  const jsonv::Value* error = e.data.get("error");
  return error != nullptr && error->is_string() ? error->as_string() : Compact(e.data);
}

// The longest number at the start is taken after white space and the rest is ignored. An exponent
// counts only with digits behind it: "2E-1x" is 0.2, while "7e" is 7. At least one digit must come
// before any exponent, so ".", "-" and "e5" give nothing.
TEST(ParseLeadingFloat, Table) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {" 100 ", 100},     {"12.5", 12.5},       {"12.5 元", 12.5}, {"-3", -3},     {"+.5", 0.5},
      {"1e3", 1000},      {"2E-1x", 0.2},       {"7e", 7},        {"5.", 5},      {"abc", std::nullopt},
      {"", std::nullopt}, {"  ", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt}, {"e5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingFloat(c.text), c.want) << c.text;
}

// Each text has two forms to check. 1234567 is sent with all its digits but shown as 1.234567e+06,
// and the shown form is the one that a String input later gets. The whole text must be one JSON
// value: "007" and "1.2.3" begin like numbers but stay texts.
TEST(TryJSONValue, AndItsDefaultTextForm) {
  struct Case {
    const char* text;
    bool json;
    const char* sent;  // the value as the body writes it
    const char* shown;  // its default text form
  } cases[] = {
      {"168168", true, "168168", "168168"},
      {"1234567", true, "1234567", "1.234567e+06"},
      {"1e3", true, "1000", "1000"},
      {"0.00001", true, "0.00001", "1e-05"},
      {" 42 ", true, "42", "42"},
      {"007", false, R"("007")", "007"},
      {"1.2.3", false, R"("1.2.3")", "1.2.3"},
      {"", false, R"("")", ""},
      {"TRUE", false, R"("TRUE")", "TRUE"},
      // Only a text whose first byte after JSON white space can begin a
      // value reaches the decoder; the answers stay the decoder's.
      {"\t\r\n true", true, "true", "true"},
      {" \n", false, R"(" \n")", " \n"},
      {"+1", false, R"("+1")", "+1"},
      {"\v1", false, R"("\u000b1")", "\v1"},
      {"-", false, R"("-")", "-"},
      {"nul", false, R"("nul")", "nul"},
      {"/Files/a.fq", false, R"("/Files/a.fq")", "/Files/a.fq"},
      {"\xEF\xBB\xBF" "1", false, "\"\xEF\xBB\xBF" "1\"", "\xEF\xBB\xBF" "1"},
      {"true", true, "true", "true"},
      {"null", true, "null", "<nil>"},
      {R"("q")", true, R"("q")", "q"},
      {"[1,\"a\",[true]]", true, R"([1,"a",[true]])", "[1 a [true]]"},
      {R"({"b":2,"a":{"c":null}})", true, R"({"a":{"c":null},"b":2})", "map[a:map[c:<nil>] b:2]"},
      // A number beyond the largest double is no JSON value here: the text
      // goes as it was typed (never as the null an infinity writes as).
      {"1e400", false, R"("1e400")", "1e400"},
      {"[1,-1e400]", false, R"("[1,-1e400]")", "[1,-1e400]"},
      {"1e-400", true, "0", "0"},
  };
  for (const auto& c : cases) {
    auto v = TryJSONValue(c.text);
    EXPECT_EQ(v.has_value(), c.json) << c.text;
    // A text that is no JSON is sent as a string, exactly as typed and with its white space.
    jsonv::Value value = v ? *v : jsonv::Value(std::string(c.text));
    EXPECT_EQ(Compact(value), c.sent) << c.text;
    EXPECT_EQ(output::DefaultText(value), c.shown) << c.text;
  }
}

// The base type is what stands before the bracket or the "(optional)" mark, trimmed. Its case is
// kept, so "string" does not become "String".
TEST(InputBaseType, Table) {
  struct Case {
    const char* rule;
    const char* base;
  } cases[] = {{"Array[File]", "Array"}, {"String (optional)", "String"}, {" Int ", "Int"},
               {"Map[String, Int] (optional)", "Map"}, {"(optional)", ""},      {"string", "string"}};
  for (const auto& c : cases) EXPECT_EQ(InputBaseType(c.rule), c.base) << c.rule;
}

// The fixed values come back in the expected parameters below; only the input rules differ from
// one test to the next.
WorkflowDetail Detail(std::map<std::string, std::string> inputs) {
  WorkflowDetail d;
  d.workflow_id = "W9";
  d.workflow_name = "echo_hello";
  d.version = "1.0";
  d.official_tag = "tag";
  d.inputs = std::move(inputs);
  return d;
}

// Inputs given as the members of JSON objects, one text for each run (the
// objects kept by the function); each run asked for noted in `asked`.
std::function<tl::expected<GivenInputs, codes::CliError>(size_t)> InputsOf(const std::vector<std::string>& texts,
                                                                           std::vector<size_t>* asked = nullptr) {
  // A std::function can be copied, so the objects are shared between its copies and live as long
  // as the last of them.
  auto objects = std::make_shared<std::vector<jsonv::Object>>();
  // The parse result is used unchecked, so each text has to be a valid JSON object.
  for (const std::string& t : texts) objects->push_back(jsonv::Parse(t)->as_object());
  return [objects, asked](size_t i) -> tl::expected<GivenInputs, codes::CliError> {
    // Noting the index is what lets a test see which runs were asked for; the vector has to
    // outlive the returned function.
    if (asked != nullptr) asked->push_back(i);
    GivenInputs given;
    for (const auto& [name, value] : (*objects)[i].members()) given.push_back({name, value});
    return given;
  };
}

// Given inputs as an object (names sorted when written).
jsonv::Object ObjectOf(const GivenInputs& given) {
  // The pairs are appended one by one and the names copied, so the order given is kept for the
  // tests that compare names.
  jsonv::Object o = jsonv::Object::Map();
  for (const auto& [name, value] : given) o.members().emplace_back(std::string(name), value);
  return o;
}

// One run of one entity, which is all the input rules need.
EntityInputs One(const std::string& entity, const std::string& inputs_json) {
  EntityInputs e;
  e.order = {entity};
  e.inputs = InputsOf({inputs_json});
  return e;
}

// The analyse parameters as written, read back from their text (members in
// the order of the text).
tl::expected<jsonv::Array, codes::CliError> AnalyseParams(const EntityInputs& entities, const WorkflowDetail& detail,
                                                          const std::string& output_dir) {
  // The list is written under the member "p" of an otherwise empty record, and that member is read
  // back below.
  task::ListBody body(jsonv::Object::Record(), "p");
  auto done = WriteAnalyseParams(entities, detail, output_dir, body);
  if (!done) return tl::unexpected(done.error());
  const std::string text = std::move(body).Finish(jsonv::Object::Record());
  // Reading objects as records keeps the members in written order, so the tests can compare the
  // order too.
  auto v = jsonv::Parse(text, {.objects_as_records = true});
  EXPECT_TRUE(v.has_value()) << text;
  // An unreadable text has already been reported by the check above; the empty array avoids
  // reading a value that is not there.
  return v ? v->get("p")->as_array() : jsonv::Array();
}

// Inputs are given by the short name after the dot and sent under the full name. Only the plain
// rule "String" converts its value, by the default text form: 1234567 becomes "1.234567e+06" and
// null becomes "<nil>". Missing required inputs are reported before unknown keys, so a required
// input given by its full name fails as missing, not as invalid. A short name shared by several
// inputs is an error only when it is given or one of them is required.
TEST(AnalyseParams, InputRules) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> rules;
    std::string given;
    std::string inputs;  // sent, or
    std::string error;   // the failure
  } cases[] = {
      {"String turns text, Int stays a number",
       {{"call.name", "String"}, {"call.n", "Int (optional)"}}, R"({"name":1234567,"n":1234567})",
       R"({"call.n":1234567,"call.name":"1.234567e+06"})", ""},
      {"optional String is not converted", {{"call.x", "String (optional)"}}, R"({"x":42})", R"({"call.x":42})", ""},
      {"null given to a String", {{"call.name", "String"}}, R"({"name":null})", R"({"call.name":"<nil>"})", ""},
      {"Array[String] is no String", {{"call.a", "Array[String]"}}, R"({"a":[1,2]})", R"({"call.a":[1,2]})", ""},
      {"name without a dot", {{"plain", "File"}}, R"({"plain":"f"})", R"({"plain":"f"})", ""},
      {"required missing", {{"call.name", "String"}}, R"({})", "", "必填参数 name"},
      {"required given by full name", {{"call.name", "String"}}, R"({"call.name":"x"})", "", "必填参数 name"},
      {"optional given by full name", {{"call.x", "String (optional)"}}, R"({"call.x":"x"})", "", "参数非法 call.x"},
      {"unknown key", {{"call.x", "String (optional)"}}, R"({"zz":1})", "", "参数非法 zz"},
      {"shared short name given", {{"a.x", "File (optional)"}, {"b.x", "File (optional)"}}, R"({"x":"f"})", "",
       "参数名 x 对应多个输入: a.x, b.x"},
      {"shared short name, one required", {{"a.x", "File"}, {"b.x", "File (optional)"}}, R"({})", "",
       "参数名 x 对应多个输入: a.x, b.x"},
      {"shared short name that is neither given nor required",
       {{"a.x", "File (optional)"}, {"b.x", "File (optional)"}, {"a.y", "Int"}}, R"({"y":1})", R"({"a.y":1})", ""},
  };
  for (const auto& c : cases) {
    auto got = AnalyseParams(One("E1", c.given), Detail(c.rules), "/work/alice");
    // A case with an error text expects a failure; without one, the inputs have to match.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.has_value()) << c.name;
      EXPECT_EQ(DetailOf(got.error()), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.name << ": " << DetailOf(got.error());
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ(Compact(*(*got)[0].get("inputs")), c.inputs) << c.name;
  }
}

// An entity listed twice gets two parameters, in the order of the list.
TEST(AnalyseParams, OneParameterPerListedEntity) {
  EntityInputs e;
  e.order = {"S1", "S2", "S1"};
  e.inputs = InputsOf({R"({"name":"later"})", R"({"name":"b"})", R"({"name":"later"})"});
  // The trailing slash is not doubled before "[taskId]", while the double slash inside the path
  // stays as it is.
  auto got = AnalyseParams(e, Detail({{"call.name", "String"}}), "/work/alice//Files/V8test1/");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(Compact(*got),
            R"([{"entityId":"S1","tableRowCount":1,"wfName":"echo_hello","wfVersion":"1.0","wfTag":"tag",)"
            R"("wfType":"2","inputs":{"call.name":"later"},"outputDir":"/work/alice//Files/V8test1/[taskId]",)"
            R"("workflowTaskType":"workflow"},)"
            R"({"entityId":"S2","tableRowCount":1,"wfName":"echo_hello","wfVersion":"1.0","wfTag":"tag",)"
            R"("wfType":"2","inputs":{"call.name":"b"},"outputDir":"/work/alice//Files/V8test1/[taskId]",)"
            R"("workflowTaskType":"workflow"},)"
            R"({"entityId":"S1","tableRowCount":1,"wfName":"echo_hello","wfVersion":"1.0","wfTag":"tag",)"
            R"("wfType":"2","inputs":{"call.name":"later"},"outputDir":"/work/alice//Files/V8test1/[taskId]",)"
            R"("workflowTaskType":"workflow"}])");
}

// An entity's inputs are asked for once, at its first run; its later runs
// send them as they were written then.
TEST(AnalyseParams, AnEntitysInputsMadeOnce) {
  EntityInputs e;
  e.order = {"S1", "S2", "S1", "S3", "S1", "S2"};
  std::vector<size_t> asked;
  std::vector<std::string> texts;
  // Each run's input is its own index, so the value sent shows which run it was made from.
  for (size_t i = 0; i < e.order.size(); ++i) texts.push_back(R"({"name":")" + std::to_string(i) + R"("})");
  e.inputs = InputsOf(texts, &asked);
  auto got = AnalyseParams(e, Detail({{"call.name", "String"}}), "/work/alice");
  ASSERT_TRUE(got.has_value()) << DetailOf(got.error());
  // The first runs of S1, S2 and S3 stand at 0, 1 and 3. The runs at 2, 4 and 5 are repeats and
  // ask for nothing.
  EXPECT_EQ(asked, (std::vector<size_t>{0, 1, 3}));
  std::string sent;
  for (const jsonv::Value& p : *got) sent += p.get("entityId")->as_string() + "=" + Compact(*p.get("inputs")) + ";";
  EXPECT_EQ(sent, R"(S1={"call.name":"0"};S2={"call.name":"1"};S1={"call.name":"0"};S3={"call.name":"3"};)"
                  R"(S1={"call.name":"0"};S2={"call.name":"1"};)");

  // An entity that fails fails at its first run.
  asked.clear();
  // S2 fails at index 1, so S3 at index 3 is never asked for. The function is made anew below
  // because it holds objects parsed from the earlier texts.
  texts.assign(e.order.size(), R"({"name":"x"})");
  texts[1] = R"({"other":1})";
  e.inputs = InputsOf(texts, &asked);
  got = AnalyseParams(e, Detail({{"call.name", "String"}}), "/work/alice");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(DetailOf(got.error()), "必填参数 name");
  EXPECT_EQ(asked, (std::vector<size_t>{0, 1}));
}

// The body is the record the platform takes, written as the JSON writer
// writes it, with the parameters of every entity in order.
TEST(RunSubmissionBody, IsTheWritersTextOfTheRecord) {
  const WorkflowDetail detail = Detail({{"call.name", "String"}, {"call.n", "Int (optional)"}});
  EntityInputs e;
  // The signs < > and & put the writer's escaping to work in both an entity name and a value, so
  // text pasted in without the writer would not match.
  e.order = {"S<1>", "S2"};
  // The third text belongs to no run yet; it is used once S3 is added below.
  e.inputs = InputsOf({R"({"name":"a&b","n":1})", R"({"name":2e6})", "{}"});
  auto params = AnalyseParams(e, detail, "/work/alice");
  ASSERT_TRUE(params.has_value());
  // A record keeps its members in the order they were set, so the order of these calls is part of
  // the expected text.
  jsonv::Object whole = jsonv::Object::Record();
  whole.set("projectId", "P1");
  whole.set("wfId", detail.workflow_id);
  whole.set("workflowTaskType", "workflow");
  whole.set("batchType", 1);
  whole.set("analyseParams", *params);
  whole.set("wfName", detail.workflow_name);
  whole.set("wfVersion", detail.version);
  whole.set("wfTag", detail.official_tag);
  whole.set("wfType", "2");
  whole.set("originType", 9);
  // The body is compared as text, so member order, spacing and escaping all have to agree, not
  // just the values.
  auto body = RunSubmissionBody("P1", detail, e, "/work/alice");
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(*body, jsonv::Write(whole));

  e.order.push_back("S3");  // without the required input
  // One entity without its required input fails the whole body, although the two before it are
  // complete.
  body = RunSubmissionBody("P1", detail, e, "/work/alice");
  ASSERT_FALSE(body.has_value());
  EXPECT_EQ(DetailOf(body.error()), "必填参数 name");
}

// The given directory is joined to the user's with a slash, and one trailing slash is taken off:
// "a//" becomes "a/". A leading slash is kept, which gives the double slash in the third case. An
// empty directory adds nothing, not even a slash.
TEST(BatchOutputDir, Table) {
  struct Case {
    const char* user;
    const char* o;
    const char* dir;
  } cases[] = {{"alice", "", "/work/alice"},
               {"alice", "out/", "/work/alice/out"},
               {"alice", "/Files/V8test1", "/work/alice//Files/V8test1"},
               {"alice", "a//", "/work/alice/a/"},
               {"", "", "/work/"}};
  for (const auto& c : cases) EXPECT_EQ(BatchOutputDir(c.user, c.o), c.dir) << c.o;
}

// Everything after the first equal sign is the value, read as JSON where it can be: " 5" is a
// number, "TRUE" stays text. An empty name and an empty value are both allowed. When a name is
// repeated the later value wins, so n is 6.
TEST(InputsFromFlags, SplitsAtTheFirstEqualSign) {
  auto got = InputsFromFlags({"k=v=w", "n= 5", "k2=", "=e", "n=6", "t=TRUE"}, "E");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->order, std::vector<std::string>{"E"});
  EXPECT_EQ(Compact(ObjectOf(*got->inputs(0))), R"({"":"e","k":"v=w","k2":"","n":6,"t":"TRUE"})");
  // One argument without an equal sign fails the whole call, even after a good one, and the error
  // names that argument.
  auto bad = InputsFromFlags({"a=1", "k"}, "E");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(Compact(bad.error().data), R"({"error":"参数格式应为 key=value","input":"k"})");
}

// The first column holds the entity, and rows with an empty or missing id are skipped. A cell
// beyond the header is dropped, and a short row simply lacks the later names. "False" becomes the
// JSON false here, unlike in the flags, where "TRUE" stayed text.
TEST(InputsFromTable, RowsToEntities) {
  InputTable t({"id", "flag", "code", "n"},
               {{"S1", "TRUE", "007", "1"}, {"", "x", "y", "z"}, {}, {"S2", "False", "", "2", "extra"}, {"S1", "no"}});
  EntityInputs e = InputsFromTable(t);
  // The repeated S1 keeps both its places in the order, and each of them gets the later row. The
  // two rows are not merged: n and code from the first do not come back.
  EXPECT_EQ(e.order, (std::vector<std::string>{"S1", "S2", "S1"}));
  EXPECT_EQ(Compact(ObjectOf(*e.inputs(0))), R"({"flag":"no"})");  // the later row wins
  EXPECT_EQ(Compact(ObjectOf(*e.inputs(1))), R"({"code":"","flag":false,"n":2})");
  EXPECT_EQ(Compact(ObjectOf(*e.inputs(2))), R"({"flag":"no"})");
}

// A name that heads several columns stands once, where it first stood, with
// the cell of its last column; in a narrow header and in a wide one.
TEST(InputsFromTable, RepeatedHeaderNames) {
  // With width 4 the columns are id, c1, c2 and c1 again. With width 40 every third column is
  // called c1, up to column 39.
  for (const size_t width : {4, 40}) {
    std::vector<std::string> header = {"id"}, row = {"S1"};
    std::vector<std::string> want;  // the names in the order they first stand
    for (size_t col = 1; col < width; ++col) {
      header.push_back("c" + std::to_string(col % 3 == 0 ? 1 : col));
      row.push_back(std::to_string(col));
      // Columns divisible by 3 only repeat c1, which column 1 has already put in the list.
      if (col % 3 != 0) want.push_back(header.back());
    }
    const jsonv::Object got = ObjectOf(*InputsFromTable(InputTable(header, {row})).inputs(0));
    std::vector<std::string> names;
    for (const auto& [name, value] : got.members()) names.push_back(name);
    EXPECT_EQ(names, want) << width;
    // Whole-number division rounds down to a multiple of 3: 3 / 3 * 3 = 3 for width 4 and 39 / 3 *
    // 3 = 39 for width 40. Each cell holds its column number, so this is also the value expected
    // for c1.
    const size_t last_c1 = (width - 1) / 3 * 3;  // the last column named c1
    EXPECT_EQ(Compact(*got.find("c1")), std::to_string(last_c1)) << width;
    EXPECT_EQ(Compact(*got.find("c2")), "2") << width;
  }
}

// A text is taken without its quotes and other values as their JSON text, so the number 2024 gives
// "2024". Null, absent data and an empty text all give an empty code.
TEST(BatchCode, Table) {
  struct Case {
    std::optional<std::string> data;  // raw JSON; none: absent
    const char* code;
  } cases[] = {{R"("B123")", "B123"}, {"2024", "2024"}, {"null", ""}, {std::nullopt, ""},
               {R"({"a":1})", R"({"a":1})"}, {R"("")", ""}};
  for (const auto& c : cases) {
    client::Response r;
    if (c.data) r.Data = *jsonv::Parse(*c.data);
    EXPECT_EQ(BatchCode(r), c.code) << c.data.value_or("absent");
  }
}

// Four requests with three waits between them, and no wait after the last. A failed request and a
// record with an empty task id count as "not there yet", the same as an empty list, so neither
// ends the look-up early.
TEST(WaitForBatchTasks, WaitsOneThreeAndFiveSecondsThenGivesUp) {
  fake::FakePlatform fp;
  datatest::DataRig rig(fp.BaseURL());
  fp.OnSequence("POST", kBatchTasksPath,
                {fake::Answer::Json(R"({"code":0,"data":{"records":[]}})"), fake::Answer::Json("{}", 500),
                 fake::Answer::Json(R"({"code":0,"data":{"records":[{"taskId":""}]}})"),
                 fake::Answer::Json(R"({"code":0,"data":{"records":[]}})")});
  std::vector<std::chrono::milliseconds> waits;
  // The wait is passed in as a function, so the lengths are noted and the test does not really
  // sleep.
  auto ids = WaitForBatchTasks(*rig.http, "P1", "B123", [&](std::chrono::milliseconds d) { waits.push_back(d); });
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(1), std::chrono::seconds(3),
                                                             std::chrono::seconds(5)}));
  EXPECT_EQ(fp.Count("POST", kBatchTasksPath), 4u);
  const auto req = fp.Requests().front();
  EXPECT_EQ(req.raw_query, "limit=2000&page=1");
  // The batch code goes out as the search keyword.
  EXPECT_EQ(req.body, R"({"endTime":"","keyword":"B123","projectId":"P1","startTime":"","unTaskIds":[],"wfName":""})");

  // Clearing the platform gives the second round its own answers. Data of the wrong kind leads to
  // another try instead of an error, so one wait is noted before the good answer.
  fp.Reset();
  fp.OnSequence("POST", kBatchTasksPath,
                {fake::Answer::Json(R"({"code":0,"data":"x"})"),
                 fake::Answer::Json(R"({"code":0,"data":{"records":[{"taskId":"T1"},{"taskId":""},{"taskId":"T2"}]}})")});
  waits.clear();
  ids = WaitForBatchTasks(*rig.http, "P1", "B1", [&](std::chrono::milliseconds d) { waits.push_back(d); });
  // The first answer with a usable id ends the look-up, and records with an empty id are left out
  // of the result.
  EXPECT_EQ(ids, (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(waits.size(), 1u);
}

}  // namespace
}  // namespace wdl
