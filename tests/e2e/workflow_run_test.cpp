// vorn workflow run against the fake platform: the look-ups before the
// submission, the inputs from flags, JSON files and tables, the batch body
// and the look-up of the new tasks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jsonv/json.h"
#include "support/fake_platform.h"
#include "support/session_fixture.h"
#include "support/vorn_process.h"
#include "support/xlsx_builder.h"
#include "workflow_run_rig.h"

namespace {

using namespace wfruntest;
using ::testing::HasSubstr;

// A JSON run is checked down to the bytes of its request body, then a plain-text run with -v and
// -o goes through the same rig. Last gives the newest request on a path, so each group of checks
// must follow the run it belongs to.
TEST(WorkflowRun, SubmitsTheBatchAndReportsItsTasks) {
  Rig rig;
  rig.Platform();
  // Both inputs get the same digits but leave in different forms: n is sent as the number 1234567,
  // while name is sent as text and takes the exponent form 1.234567e+06.
  auto r = rig.Run({"-n", "echo_hello", "-e", "10010", "-i", "name=1234567", "-i", "n=1234567", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  EXPECT_EQ(Compact(*envelope->get("data")), R"({"task_id":"T1, T2","task_ids":["T1","T2"]})");
  EXPECT_EQ(envelope->get("message")->as_string(), "success");

  auto save = rig.Last(kSave);
  ASSERT_TRUE(save);
  // The raw body is compared, not a parsed value, so the order of the keys counts too. The inputs
  // are sorted by name: call.n comes before call.name although the flags gave name first.
  EXPECT_EQ(save->body,
            R"({"projectId":"P1234","wfId":"WF1","workflowTaskType":"workflow","batchType":1,"analyseParams":[)"
            R"({"entityId":"10010","tableRowCount":1,"wfName":"echo_hello","wfVersion":"1.2","wfTag":"v","wfType":"2",)"
            R"("inputs":{"call.n":1234567,"call.name":"1.234567e+06"},"outputDir":"/work/alice/[taskId]",)"
            R"("workflowTaskType":"workflow"}],"wfName":"echo_hello","wfVersion":"1.2","wfTag":"v","wfType":"2",)"
            R"("originType":9})");
  // The project travels three ways: in this header, as projectId in the body and as project in the
  // detail query.
  EXPECT_EQ(save->Header("X-Domain-Code"), "P1234");
  auto detail = rig.Last(kDetail);
  // Without -v the query names no version, yet the body above carries 1.2. The second run's -v
  // 1.1.3 adds the version parameter.
  EXPECT_EQ(detail->raw_query, "project=P1234&workflow_name=echo_hello");
  auto tasks = rig.Last(kTasks);
  EXPECT_EQ(tasks->raw_query, "limit=2000&page=1");
  // The new tasks are found by the batch code, sent as the keyword; the other filters stay empty.
  EXPECT_EQ(tasks->body,
            R"({"endTime":"","keyword":"B123","projectId":"P1234","startTime":"","unTaskIds":[],"wfName":""})");
  EXPECT_EQ(rig.fp.Count("GET", kExpense), 0u);  // billing type 0 has no price

  r = rig.Run({"-n", "echo_hello", "-v", "1.1.3", "-e", "10010", "-i", "name='168168'", "-o", "/Files/V8test1"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The two rows show the same ids in two forms: joined with a comma for TASK_ID, and as a
  // bracketed list parted by spaces for TASK_IDS.
  EXPECT_EQ(r.out, "+---------+--------+\n|TASK_ID  | T1, T2 |\n|TASK_IDS |[T1 T2] |\n+---------+--------+\n");
  EXPECT_EQ(rig.Last(kDetail)->raw_query, "project=P1234&version=1.1.3&workflow_name=echo_hello");
  // The folder from -o is put in as typed between /work/alice/ and /[taskId], so its leading slash
  // stays and the path holds two slashes in a row.
  EXPECT_THAT(rig.Last(kSave)->body, HasSubstr(R"("outputDir":"/work/alice//Files/V8test1/[taskId]")"));
  // The single quotes belong to the value and are sent with it. They also keep 168168 as typed,
  // where the bare 1234567 above became an exponent form.
  EXPECT_EQ(rig.SentInputs(), R"(10010={"call.name":"'168168'"};)");
}

// A submission whose tasks do not show up still counts as a success: the command gives the batch
// code to search by instead of task ids.
TEST(WorkflowRun, NoTaskInTimeReportsTheBatchCode) {
  // The platform may answer the save with a code that is text or a number; 2024 must come out with
  // the same digits as if it had been quoted.
  struct Case {
    std::string save_answer;
    std::string code;
  } cases[] = {{R"({"code":0,"data":"B123"})", "B123"}, {R"({"code":0,"data":2024})", "2024"}};
  for (const auto& c : cases) {
    Rig rig;
    rig.Platform();
    // After the reset the balance and detail answers are set up again along with the changed ones,
    // because the command asks for both before it submits.
    rig.fp.Reset();
    rig.fp.On("GET", kBalance, Answer::Json(Balance("100")));
    rig.fp.On("GET", kDetail, Answer::Json(Detail()));
    rig.fp.On("POST", kSave, Answer::Json(c.save_answer));
    rig.fp.On("POST", kTasks, Answer::Json(R"({"code":0,"data":{"records":[]}})"));
    const std::string line = "异步任务正在运行中，请使用批次号 " + c.code + " 查询对应的任务";
    auto r = rig.Run({"-n", "echo_hello", "-e", "E", "-i", "name=x", "--output", "json"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    // The command asks four times before it settles for the batch code. The count is taken here
    // because the second run below sends look-ups of its own.
    EXPECT_EQ(rig.fp.Count("POST", kTasks), 4u);
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out;
    // With no tasks, task_ids is null rather than an empty list and task_id is an empty string;
    // batch_code appears beside them.
    EXPECT_EQ(Compact(*envelope->get("data")), R"({"batch_code":")" + c.code + R"(","task_id":"","task_ids":null})");
    EXPECT_EQ(envelope->get("message")->as_string(), line);

    r = rig.Run({"-n", "echo_hello", "-e", "E", "-i", "name=x"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, line + "\n");
  }
}

// The first case has no -n and still fails on the balance, which shows that the balance is checked
// before the parameters. A price is refused only when it is above the balance: 150 against 100
// fails, 100 against 100 goes through. A balance that is text but no number, such as "abc", counts
// as too low, while a balance or price sent as a JSON number fails to unmarshal.
TEST(WorkflowRun, LookUpsBeforeTheSubmission) {
  struct Case {
    const char* name;
    std::string balance;
    std::string detail;
    std::string expense;  // "" when no price is asked for
    Strings args;
    int exit_code;
    std::string error;  // the "error" detail; "" for success
  } cases[] = {
      {"zero balance, even without a name", Balance("0"), Detail(), "", {"-e", "E", "-i", "name=x"}, 1,
       "余额不足，操作失败"},
      {"balance without a number", Balance("abc"), Detail(), "", {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1,
       "余额不足，操作失败"},
      {"no balance record", R"({"code":0,"data":[]})", Detail(), "", {"-n", "echo_hello", "-e", "E", "-i", "name=x"},
       1, "余额信息为空"},
      {"balance as a number", R"({"code":0,"data":[{"billing":{"balance":100}}]})", Detail(), "",
       {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1, "unmarshal balance: "},
      {"price above the balance", Balance("100"), Detail(40101), R"({"code":0,"data":[{"price":"150"}]})",
       {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1, "余额不足，操作失败"},
      {"price equal to the balance", Balance("100"), Detail(40102), R"({"code":0,"data":[{"price":"100"}]})",
       {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 0, ""},
      {"price as a number", Balance("100"), Detail(40102), R"({"code":0,"data":[{"price":1}]})",
       {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1, "unmarshal expense: "},
      {"no such workflow", Balance("100"), "{}", "", {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1,
       "P1234 echo_hello does not exist"},
      {"billing type as text", Balance("100"), R"({"workflowid":"W","billing_type":"40101"})", "",
       {"-n", "echo_hello", "-e", "E", "-i", "name=x"}, 1, "unmarshal workflow detail: "},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Platform(c.balance, c.detail);
    // A price is set up only for the cases with billing type 40101 or 40102. The rule also matches
    // on the query, so a request with other parameters would not get this answer.
    if (!c.expense.empty()) {
      rig.fp.AddRule({.method = "GET", .path = kExpense,
                      .query = {{"vendor", "aliyun"}, {"detail.tags", "O7"}, {"types", "40101,40102"},
                                {"needDiscountInfo", "true"}},
                      .answers = {Answer::Json(c.expense)}});
    }
    Strings args = c.args;
    args.insert(args.end(), {"--output", "json"});
    auto r = rig.Run(args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.out << r.err;
    // Checked in both directions: one price request where the billing type calls for it, and none
    // where the run was refused earlier or has no price.
    EXPECT_EQ(rig.fp.Count("GET", kExpense), c.expense.empty() ? 0u : 1u) << c.name;
    if (c.exit_code == 0) continue;
    // Each refusal must come before the submission, since a batch that was sent would already be
    // running on the platform.
    EXPECT_EQ(rig.fp.Count("POST", kSave), 0u) << c.name;
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << c.name << ": " << r.out;
    EXPECT_EQ(envelope->get("error")->get("detail")->get("business_code")->number(), 81201) << c.name;
    const jsonv::Value* error = envelope->get("data") ? envelope->get("data")->get("error") : nullptr;
    ASSERT_NE(error, nullptr) << c.name << ": " << r.out;
    // rfind with position 0 is a prefix test. The unmarshal errors go on after the colon with
    // details that this test leaves open.
    EXPECT_EQ(error->as_string().rfind(c.error, 0), 0u) << c.name << ": " << error->as_string();
  }
}

// Keys are given without their "call." prefix: call.name=x fails because name is absent, and that
// check comes before the one for unknown keys. Only the first "=" splits, so name=k=v sends "k=v".
// An empty -i is skipped when others are given. For a text input TRUE stays as typed, and null
// turns into "<nil>".
TEST(WorkflowRun, InputChecks) {
  struct Case {
    Strings args;
    std::string data;  // the error envelope's data, or the inputs sent
    bool submitted;
  } cases[] = {
      {{"-i", "k"}, R"({"error":"参数格式应为 key=value","input":"k"})", false},
      {{"-i", "n=1"}, R"({"error":"必填参数 name"})", false},
      {{"-i", "call.name=x"}, R"({"error":"必填参数 name"})", false},
      {{"-i", "name=x", "-i", "zz=1"}, R"({"error":"参数非法 zz"})", false},
      {{"-i", "name=TRUE"}, R"(E={"call.name":"TRUE"};)", true},
      {{"-i", "name=null"}, R"(E={"call.name":"<nil>"};)", true},
      {{"-i", "", "-i", "name=k=v", "-i", "n=42"}, R"(E={"call.n":42,"call.name":"k=v"};)", true},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Platform();
    Strings args = {"-n", "echo_hello", "-e", "E", "--output", "json"};
    // The case's flags are appended to a complete command line, so the inputs alone decide the
    // outcome.
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = rig.Run(args);
    if (c.submitted) {
      ASSERT_EQ(r.exit_code, 0) << c.args.back() << r.out << r.err;
      EXPECT_EQ(rig.SentInputs(), c.data);
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << c.args.back();
    EXPECT_EQ(rig.fp.Count("POST", kSave), 0u);
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out;
    EXPECT_EQ(Compact(*envelope->get("data")), c.data) << c.args.back();
  }
}

// These errors end with exit code 2, where refused inputs and look-ups end with 1. An empty -i
// counts as no input at all.
TEST(WorkflowRun, NothingToSubmitIsAParameterError) {
  struct Case {
    Strings args;
    std::string error;
  } cases[] = {
      {{"-n", "echo_hello", "-e", "E"}, "Missing parameter: -i/--input, -j/--json or --table"},
      {{"-n", "echo_hello", "-e", "E", "-i", ""}, "Missing parameter: -i/--input, -j/--json or --table"},
      {{"-e", "E", "-i", "name=x"}, "Missing parameter: -n/--name"},
      {{"-n", "echo_hello", "-i", "name=x"}, "Missing parameter: -e/--entity"},
  };
  for (const auto& c : cases) {
    Rig rig;
    // The balance is the only answer set up, as it is the one look-up made before the parameters
    // are checked. The count at the end of the loop confirms that it was asked for once.
    rig.fp.On("GET", kBalance, Answer::Json(Balance("100")));
    auto r = rig.Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.error;
    EXPECT_EQ(r.out, "") << c.error;  // no help text
    // The whole of stderr is compared, so the business code and hint lines are fixed along with
    // the message.
    EXPECT_EQ(r.err, "Error: Parameter error: " + c.error + "\nbusiness_code: 30604\nhint: Check the parameters\n");
    EXPECT_EQ(rig.fp.Count("GET", kBalance), 1u);
  }
}

// Runs go out in the order of the file's keys (S2, S1, S3), not sorted, while the inputs inside
// each run are sorted by name.
TEST(WorkflowRun, JSONFileKeepsEntityOrder) {
  Rig rig;
  rig.Platform();
  const std::string file = rig.File("in.json", R"({"S2":{"name":"b"},"S1":{"name":5,"n":"7"},"S3":{"name":"c"}})");
  // -e is ignored beside a file.
  auto r = rig.Run({"-n", "echo_hello", "-e", "X", "-j", file});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // Only text inputs are converted: the number 5 becomes "5" for name, but the text "7" for n is
  // passed on as text.
  EXPECT_EQ(rig.SentInputs(), R"(S2={"call.name":"b"};S1={"call.n":"7","call.name":"5"};S3={"call.name":"c"};)");

  // An empty entity id anywhere, or no entity at all, is a parameter error with exit code 2, even
  // if other entities are complete. Content of the wrong shape is a file error with exit code 1.
  struct Case {
    std::string content;
    std::string error;
    int exit_code;
  } cases[] = {
      {R"({"S1":{"name":"a"},"":{"name":"b"}})", "Missing parameter: -e/--entity", 2},
      {"{}", "Missing parameter: -e/--entity", 2},
      {"[1]", "不支持该格式JSON文件: ", 1},
      {R"({"S1":"x"})", "不支持该格式JSON文件: ", 1},
      {"{", "不支持该格式JSON文件: ", 1},
  };
  for (const auto& c : cases) {
    rig.File("bad.json", c.content);
    r = rig.Run({"-n", "echo_hello", "-j", (rig.env.home() / "bad.json").string(), "--output", "json"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.content;
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out;
    EXPECT_EQ(envelope->get("data")->get("error")->as_string().rfind(c.error, 0), 0u) << r.out;
  }
  // A file that does not exist gives the same error as unreadable content; without --output json
  // it is written to stderr.
  r = rig.Run({"-n", "echo_hello", "-j", (rig.env.home() / "none.json").string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("不支持该格式JSON文件: "));
}

TEST(WorkflowRun, JSONFileEntityWithNullInputsIsRefused) {
  Rig rig;
  rig.Platform();
  // S1 also lacks the required name, yet the error is about S2: the shape of the whole file is
  // checked before the inputs of any entity.
  const std::string file = rig.File("in.json", R"({"S1":{"n":1},"S2":null})");
  auto r = rig.Run({"-n", "echo_hello", "-j", file, "--output", "json"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  const jsonv::Value* detail = envelope->get("error") ? envelope->get("error")->get("detail") : nullptr;
  ASSERT_NE(detail, nullptr) << r.out;
  EXPECT_EQ(detail->get("business_code")->number(), 81201);
  EXPECT_EQ(envelope->get("data")->get("error")->as_string(),
            "不支持该格式JSON文件: cannot unmarshal null into the inputs of entity \"S2\"");
  EXPECT_EQ(rig.SentInputs(), "<no submission>");
}

TEST(WorkflowRun, Tables) {
  // Row 2 has no cell C2, so the required name is absent. Unlike a short CSV row, which fails
  // while the file is read, a short workbook row is read and fails at the input check.
  const std::string xlsx = testsupport::BuildXlsx(
      {.sheets = {{"in",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c><c r="B1" t="inlineStr"><is><t>n</t></is></c>)"
                   R"(<c r="C1" t="inlineStr"><is><t>name</t></is></c></row>)"
                   R"(<row r="2"><c r="A2" t="inlineStr"><is><t>S1</t></is></c><c r="B2"><v>3</v></c></row>)"}}});
  // The first case sends three runs from four rows. The row without an id is dropped, and both S1
  // runs carry the values of the last S1 row (later, 3), in the places where S1 stood. 007 keeps
  // its zeros as text, and TRUE is read as a boolean: true for n, and "true" for the String in the
  // second case. Extensions match in either letter case, and a dot in a folder's name is not taken
  // for one.
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string sent;   // inputs sent, or
    std::string error;  // the failure
  } cases[] = {
      {"csv", "in.csv", "id,name,n\nS1,TRUE,1\n,x,2\nS2,007,TRUE\nS1,later,3\n",
       R"(S1={"call.n":3,"call.name":"later"};S2={"call.n":true,"call.name":"007"};S1={"call.n":3,"call.name":"later"};)",
       ""},
      {"csv boolean to a String", "b.CSV", "id,name\nS1,TRUE\n", R"(S1={"call.name":"true"};)", ""},
      {"tsv", "in.tsv", "id\tname\nS1\t5\" disk\n", R"(S1={"call.name":"5\" disk"};)", ""},
      {"short csv row", "short.csv", "id,name,n\nS1,a\n", "", "读取表格文件失败: "},
      {"empty file", "empty.csv", "", "", "表格文件为空"},
      {"old workbook", "in.XLS", "x", "", "不支持该格式表格文件"},
      {"dot in a folder", "dir.v1/file", "id,name\nS1,a\n", "", "不支持该格式表格文件"},
      {"short xlsx row", "in.xlsx", xlsx, "", "必填参数 name"},
      {"csv named in Chinese", "表格/样本 1.csv", "id,name\nS1,a\n", R"(S1={"call.name":"a"};)", ""},
      {"xlsx named in Chinese", "表格/样本.xlsx", xlsx, "", "必填参数 name"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Platform();
    // The paths with folders, spaces and Chinese characters go to the command as they are.
    const std::string path = rig.File(c.file, c.bytes);
    auto r = rig.Run({"-n", "echo_hello", "--table", path, "--output", "json"});
    if (c.error.empty()) {
      ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.out << r.err;
      EXPECT_EQ(rig.SentInputs(), c.sent) << c.name;
      continue;
    }
    EXPECT_EQ(r.exit_code, 1) << c.name;
    auto envelope = jsonv::Parse(r.out);
    ASSERT_TRUE(envelope.has_value()) << r.out;
    EXPECT_EQ(envelope->get("data")->get("error")->as_string().rfind(c.error, 0), 0u) << c.name << ": " << r.out;
  }
}

// Workbook cells arrive as the spreadsheet shows them: dates, times,
// percentages and fixed decimals through their cells' number formats.
TEST(WorkflowRun, WorkbookCellsThroughTheirNumberFormats) {
  // A cell's s attribute is an index into cell_formats, which holds number format ids: s="1" is
  // 165, or "0000", and turns 7 into 0007. Ids 14, 10 and 2 are built-in formats (date, percentage
  // with two decimals, two decimals) and need no entry in num_fmts. Day 45413 is 1 May 2024, and
  // its half is noon.
  const std::string xlsx = testsupport::BuildXlsx(
      {.sheets = {{"in",
                   R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c><c r="B1" t="inlineStr"><is><t>name</t></is></c>)"
                   R"(<c r="C1" t="inlineStr"><is><t>day</t></is></c><c r="D1" t="inlineStr"><is><t>share</t></is></c>)"
                   R"(<c r="E1" t="inlineStr"><is><t>n</t></is></c></row>)"
                   R"(<row r="2"><c r="A2" s="1"><v>7</v></c><c r="B2" s="2"><v>45413.5</v></c><c r="C2" s="3"><v>45413</v></c>)"
                   R"(<c r="D2" s="4"><v>0.125</v></c><c r="E2" s="5"><v>3.14159</v></c></row>)"}},
       .num_fmts = {{164, "yyyy-mm-dd hh:mm:ss"}, {165, "0000"}},
       .cell_formats = {0, 165, 164, 14, 10, 2}});
  Rig rig;
  // The extra columns must be declared, or they would be refused as unknown inputs. The raw
  // strings need the delimiter j because "(optional)" followed by a quote would end a plain one.
  rig.Platform(Balance("100"),
               Detail(0, R"j({"call.name":"String","call.day":"String (optional)","call.share":"String (optional)",)j"
                         R"j("call.n":"Float (optional)"})j"));
  auto r = rig.Run({"-n", "echo_hello", "--table", rig.File("in.xlsx", xlsx), "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  // The Float input also gets the value as shown: 3.14159 is sent as the number 3.14, so digits
  // hidden by the format do not reach the platform.
  EXPECT_EQ(rig.SentInputs(),
            R"(0007={"call.day":"05-01-24","call.n":3.14,"call.name":"2024-05-01 12:00:00","call.share":"12.50%"};)");
}

// libzip is loaded only when a workbook is read. Where it cannot be loaded
// (here: the names it is loaded by stand for files that are no library), a
// workbook table fails to open and says why; CSV tables need no libzip.
TEST(WorkflowRun, WorkbookWithoutLibzip) {
  const std::string xlsx = testsupport::BuildXlsx(
      {.sheets = {{"in", R"(<row r="1"><c r="A1" t="inlineStr"><is><t>id</t></is></c></row>)"}}});
  Rig rig;
  rig.Platform();
  // Both names are covered, because a name left free could still find an installed library.
  // LD_LIBRARY_PATH is searched before the system's folders.
  rig.File("libs/libzip.so.4", "no library");
  rig.File("libs/libzip.so", "no library");
  rig.env.SetEnv("LD_LIBRARY_PATH", (rig.env.home() / "libs").string());
  auto r = rig.Run({"-n", "echo_hello", "--table", rig.File("in.xlsx", xlsx), "--output", "json"});
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  const std::string error = envelope->get("data")->get("error")->as_string();
  // Only the start and the end of the message are fixed; the text between them comes from the
  // loader.
  EXPECT_EQ(error.rfind("打开 xlsx 失败: cannot load libzip: ", 0), 0u) << error;
  EXPECT_THAT(error, HasSubstr("libzip.so.4"));
  EXPECT_THAT(error, testing::EndsWith(" (install the Debian package libzip4)"));
  EXPECT_FALSE(rig.Last(kSave).has_value());

  // The environment still points at the unusable libraries, so this success shows that the CSV
  // path does not load libzip.
  r = rig.Run({"-n", "echo_hello", "--table", rig.File("in.csv", "id,name\nS1,a\n"), "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(rig.SentInputs(), R"(S1={"call.name":"a"};)");
}

TEST(WorkflowRun, NoProjectAndSchema) {
  Rig rig;
  // This configuration names no project, so the run stops with a parameter error. No answers are
  // set up on the platform.
  rig.env.WriteConfig(testsupport::SessionConfig({.base_url = rig.fp.BaseURL(), .extra = "history_enabled: false\n"}));
  auto r = rig.Run({"-n", "echo_hello", "-e", "E", "-i", "name=x"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_THAT(r.err, HasSubstr("business_code: 41102\n"));
  // The schema is printed even without a project.
  r = rig.Run({"--schema"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("\"command\": \"workflow run\""));
  r = rig.Run({"extra"});
  EXPECT_NE(r.exit_code, 0);
}

// Large tables in a bounded address space (the sanitizers' runtime needs far
// more of it): a table of a million rows ends with a clear error before
// anything is submitted, and one of ten thousand rows is sent whole.
TEST(WorkflowRun, LargeTablesInABoundedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits do not suit the sanitizers";
#endif
  // The cap is 1 GiB of address space, so a command that reserves too much fails even if it never
  // touches the memory.
  const testsupport::RunOptions bounded{.address_space_limit = uint64_t{1} << 30};
  Rig rig;
  rig.Platform();
  std::string csv = "id,name\n";
  for (int i = 0; i < 1000000; ++i) csv += std::to_string(i) + ",a\n";  // about 10 MB
  // --table stands last so that each run can append its own file. The list starts with the
  // command's name because env.Run, unlike rig.Run, is given the full command line.
  const Strings args = {"workflow", "run", "-n", "echo_hello", "--output", "json", "--table"};
  Strings run = args;
  run.push_back(rig.File("million.csv", csv));
  auto r = rig.env.Run(run, "", testsupport::kRunLimit, {}, bounded);
  ASSERT_EQ(r.exit_code, 1) << r.out << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value()) << r.out;
  // The row limit is 100000, a tenth of this table, and the error names it.
  EXPECT_EQ(envelope->get("data")->get("error")->as_string(), "表格数据行数超过上限 100000");
  EXPECT_FALSE(rig.Last(kSave).has_value());

  csv = "id,name,n\n";
  for (int i = 0; i < 10000; ++i) csv += "S" + std::to_string(i) + ",sample " + std::to_string(i) + ",7\n";
  run = args;
  run.push_back(rig.File("ten-thousand.csv", csv));
  r = rig.env.Run(run, "", testsupport::kRunLimit, {}, bounded);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto save = rig.Last(kSave);
  ASSERT_TRUE(save.has_value());
  auto body = jsonv::Parse(save->body);
  ASSERT_TRUE(body.has_value());
  const auto& params = body->get("analyseParams")->as_array();
  ASSERT_EQ(params.size(), 10000u);
  // The last run stands for the whole table: index 9999 holding S9999 shows that nothing was
  // dropped or reordered at the end. Compact writes the keys sorted, so their order differs from
  // the raw body in the first test.
  EXPECT_EQ(Compact(params[9999]),
            R"({"entityId":"S9999","inputs":{"call.n":7,"call.name":"sample 9999"},"outputDir":"/work/alice/[taskId]",)"
            R"("tableRowCount":1,"wfName":"echo_hello","wfTag":"v","wfType":"2","wfVersion":"1.2",)"
            R"("workflowTaskType":"workflow"})");
}

}  // namespace
