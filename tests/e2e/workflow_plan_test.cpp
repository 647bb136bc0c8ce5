// vorn workflow plan and check_parameter against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e/workflow_detail_fixture.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;
using testsupport::OutputLines;
using wdltest::kDetail;
using wdltest::kPerm;

// The scripted answers pair up by name: Public gives a library workflow its fields, while Search
// with an empty list makes a name unknown. A test calls Catalogue before Run so that each name it
// plans has an answer.
class WorkflowPlan : public wdltest::WorkflowDetail {
 protected:
  // B, C and D are public workflows (C official, D with tags); A is nowhere.
  void Catalogue(bool with_c_and_d = true) {
    // With false, the tests script library answers for their names; the tests that pass true
    // script a Detail answer for the project instead.
    Perm(false);
    // The blanks around "first" tell two fields apart: the plan's intro comes out trimmed as
    // "first", while its description keeps " first ". The version is a string here and a bare
    // number for C, and both reach the plan as strings, "1.0" and "1.1".
    Public("B", "ob", R"(,"versionNumbers":"1.0")", R"(,"description":" first ")");
    if (with_c_and_d) {
      // C has no description, so its intro falls back to its name. D has no version, and its step
      // then lacks the version key rather than showing an empty one.
      Public("C", "oc", R"(,"versionNumbers":1.1)");
      Public("D", "od", R"(,"tagList":[{"name":"x"},{"name":"y"}])", R"(,"description":"last")");
    }
    // An unknown name does not fail the plan: it takes its place as a step with the intro "No such
    // wdl" and no tag or version.
    Search("A", "[]");
  }
};

TEST_F(WorkflowPlan, StepsInOrder) {
  Catalogue();
  // Names are gathered from -n first, then --names, then the positional ones. "A, ,C" is split at
  // commas, trimmed, and its blank entry dropped, so the four steps are B, A, C, D.
  auto r = env.Run({"workflow", "plan", "-n", "B", "--names", "A, ,C", "D", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The comparison is on the written text, so it also pins the order of the keys. Tag names are
  // joined with a comma: x and y become "x,y".
  EXPECT_EQ(Data(r),
            R"({"wdl_plan":[)"
            R"({"step":"step1","name":"B","WDL_name":"B","intro":"first","official_tag":"VORN","version":"1.0","description":" first "},)"
            R"({"step":"step2","name":"A","WDL_name":"A","intro":"No such wdl"},)"
            R"({"step":"step3","name":"C","WDL_name":"C","intro":"C","official_tag":"VORN","version":"1.1"},)"
            R"({"step":"step4","name":"D","WDL_name":"D","intro":"last","official_tag":"VORN","tags":"x,y","description":"last"}]})");
  // The permission tree is read for every name.
  EXPECT_EQ(fp.Count("GET", kPerm), 4u);
}

TEST_F(WorkflowPlan, TableAndLines) {
  Catalogue(false);
  auto table = env.Run({"workflow", "plan", "B", "A"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  // Each column is as wide as its longest cell plus one blank: "No such wdl" has 11 characters,
  // hence 12 dashes under INTRO. The missing version and tag of A are blank cells.
  EXPECT_EQ(table.out,
            "+------+-----+------------+--------+-----+\n"
            "|STEP  |NAME |INTRO       |VERSION |TAG  |\n"
            "+------+-----+------------+--------+-----+\n"
            "|step1 |B    |first       |1.0     |VORN |\n"
            "|step2 |A    |No such wdl |        |     |\n"
            "+------+-----+------------+--------+-----+\n");

  auto lines = env.Run({"workflow", "plan", "B", "A", "--output", "ndjson"});
  ASSERT_EQ(lines.exit_code, 0) << lines.err;
  auto out = OutputLines(lines.out);
  // One line per step and a closing status line: two names give three lines. The size is asserted
  // because the lines are indexed next.
  ASSERT_EQ(out.size(), 3u) << lines.out;
  EXPECT_THAT(out[0], HasSubstr(R"("step":"step1")"));
  EXPECT_THAT(out[1], HasSubstr(R"("intro":"No such wdl")"));
  EXPECT_THAT(out[2], StartsWith(R"({"status":"end")"));
}

// Unlike the unknown A in the tests above, a name asked for together with -v is an error when it
// is not found. The steps are not printed piecemeal, so stdout stays empty.
TEST_F(WorkflowPlan, AMissingVersionEndsThePlan) {
  Perm(true);
  Detail("B", "{}");
  Search("B", "[]");
  auto r = env.Run({"workflow", "plan", "B", "C", "-v", "9.9"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, StartsWith("Error: Workflow info query failed: 未找到工作流版本: B v9.9\n"));
  // C is never looked up.
  EXPECT_EQ(fp.Count("GET", kPerm), 1u);
  // Comparing with a one-element list also checks that the version was sent exactly once.
  EXPECT_EQ(fp.Requests(kDetail)[0].query.at("version"), std::vector<std::string>{"9.9"});
}

TEST_F(WorkflowPlan, NoNames) {
  // A blank -n and a --names of separators alone leave no name after trimming, which is a usage
  // error with exit code 2, just as if none had been given.
  auto r = env.Run({"workflow", "plan", "-n", " ", "--names", ",", "--output", "json"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_THAT(Data(r), HasSubstr("至少提供一个 WDL 名称（-n / --names / positional）"));
  Config("amy", "");
  auto none = env.Run({"workflow", "plan"});
  EXPECT_THAT(none.err, HasSubstr("business_code: 41102\n"));
  // The request log covers both runs, so this shows that neither reached the platform.
  EXPECT_TRUE(fp.Requests().empty());
}

// ---------------------------------------------------------------- check_parameter

class WorkflowCheckParameter : public wdltest::WorkflowDetail {};

TEST_F(WorkflowCheckParameter, ProjectInputs) {
  Perm(true);
  // The reported name drops the part before the dot, main.n becoming n, while the description is
  // found under the full key. The type text is taken apart into the type Int and the default 3.
  Detail("Hello", R"js({"code":0,"data":{"name":"Hello","inputs":{"main.n":"Int (optional, default = 3)"},
    "input_desc":{"main.n":{"param_des":"count"}},"outputs":{"main.out":"File"}}})js");
  auto r = env.Run({"workflow", "check_parameter", "--json", R"({"name":"Hello","public":true})", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(Json(r).get("message")->as_string(), "success");
  EXPECT_EQ(Data(r), R"({"wdl_name":"Hello","wdl_parameter":[{"参数名":"n","类型":"Int","必填/选填":"必填","默认值":"3",)"
                     R"("说明":"count"}],"message":"Success, you can fill the necessary parameters for the wdl via vorn )"
                     R"(workflow run or fill workflow"})");

  // The hyphenated spelling of the command works like the underscored one, and the name may come
  // from -n as well as from the JSON argument.
  auto table = env.Run({"workflow", "check-parameter", "-n", "Hello"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  // Widths count a Chinese character as two columns: 必填/选填 takes 4 × 2 + 1 = 9, plus one blank,
  // hence 10 dashes.
  EXPECT_EQ(table.out,
            "+-------+-----+----------+-------+------+\n"
            "|参数名 |类型 |必填/选填 |默认值 |说明  |\n"
            "+-------+-----+----------+-------+------+\n"
            "|n      |Int  |必填      |3      |count |\n"
            "+-------+-----+----------+-------+------+\n");
}

TEST_F(WorkflowCheckParameter, PublicWorkflowAnswersForTheNameAsked) {
  Perm(false);
  // The search turns the name into the oid o1, under which the library detail is then scripted.
  Search("Hello", R"([{"name":"Hello","oid":"o1"}])");
  // The detail calls the workflow "Hello (library)", yet the answer must carry the name the user
  // typed. "File?" is reported as an optional File, and an input without a default has no 默认值 key.
  PublicDetail("o1", R"js({"code":0,"data":{"item":{"appName":"Hello (library)","oid":"o1"},
    "raw":{"id":"r","inputs":{"m.opt":"File?","m.list":"Array[String]"},"outputs":{"m.out":"File"}}}})js");
  Get(wdltest::kPageImage, {}, R"({"code":0,"data":{"records":[]}})");
  auto json = env.Run({"workflow", "check_parameter", "-n", "Hello", "--output", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_THAT(Data(json), StartsWith(R"({"wdl_name":"Hello","wdl_parameter":[{"参数名":"opt","类型":"File","必填/选填":"选填"},)"
                                     R"({"参数名":"list","类型":"Array[String]","必填/选填":"必填"}],)"));

  auto r = env.Run({"workflow", "check_parameter", "-n", "Hello", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto out = OutputLines(r.out);
  // Each parameter is a line of its own, followed by the closing status line: 2 + 1 = 3.
  ASSERT_EQ(out.size(), 3u) << r.out;
  EXPECT_THAT(out[0], HasSubstr(R"("data":{"参数名":"opt","类型":"File","必填/选填":"选填"},)"));
  EXPECT_THAT(out[1], HasSubstr(R"("data":{"参数名":"list","类型":"Array[String]","必填/选填":"必填"},)"));
  EXPECT_THAT(out[2], StartsWith(R"({"status":"end")"));
}

TEST_F(WorkflowCheckParameter, NoInputs) {
  Perm(true);
  // The inputs key is absent altogether, which must read as an empty list: a notice in the table,
  // [] in JSON, and only the closing line in ndjson.
  Detail("Hello", R"({"code":0,"data":{"name":"Hello","outputs":{"main.out":"File"}}})");
  auto table = env.Run({"workflow", "check_parameter", "-n", "Hello"});
  EXPECT_EQ(table.out, "（无参数）\n");
  auto json = env.Run({"workflow", "check_parameter", "-n", "Hello", "--output", "json"});
  EXPECT_THAT(Data(json), HasSubstr(R"("wdl_parameter":[],)"));
  auto lines = env.Run({"workflow", "check_parameter", "-n", "Hello", "--output", "ndjson"});
  auto out = OutputLines(lines.out);
  ASSERT_EQ(out.size(), 1u) << lines.out;
  EXPECT_THAT(out[0], StartsWith(R"({"status":"end")"));
}

TEST_F(WorkflowCheckParameter, NameMissingOrNotFound) {
  auto none = env.Run({"workflow", "check_parameter"});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_THAT(none.err, StartsWith("Error: Missing -n/--name parameter\nbusiness_code: 30105\n"));
  // This has to stand before the second run, whose look-ups would fill the log.
  EXPECT_TRUE(fp.Requests().empty());

  Perm(true);
  // The detail fails with status 500 and the search finds nothing; the user is still told that the
  // workflow was not found.
  Detail("Gone", "{}", 500);
  Search("Gone", "[]");
  auto gone = env.Run({"workflow", "check_parameter", "-n", "Gone"});
  EXPECT_EQ(gone.exit_code, 1);
  EXPECT_THAT(gone.err, StartsWith("Error: Public library workflow detail query failed: 未找到工作流: Gone\n"));
}

}  // namespace
