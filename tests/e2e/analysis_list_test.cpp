// vorn analysis ls, info and log against the fake platform.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/analysis_fixture.h"
#include "support/temp_dir.h"

namespace {

using analysistest::AnalysisE2E;
using analysistest::kDetail;
using analysistest::kLogs;
using analysistest::kNotebook;
using analysistest::kPage;
using analysistest::PageBody;
using fake::Answer;
using Strings = std::vector<std::string>;

// One sub-task as the platform sends it. The tests rely on its odd spots: two shells that come out
// as one code text "a\nb", an empty amount that is shown as "-", and a notebookName that does not
// appear in the JSON records.
constexpr const char* kSubTask = R"({"taskId":"s1","taskName":"n1","status_dictText":"运行中","projectId":"P1234",
  "shells":["a","b"],"notebookName":"nb","tpuse":"amy","createTime":"t1","updateTime":"t2","computingName":"c",
  "amount":"","imageName":"img"})";

// ---------------------------------------------------------------- ls

TEST_F(AnalysisE2E, LsAsksParentsThenSubTasksAndShowsNoData) {
  // With no parent tasks the command asks a second time for sub-tasks, and with none of those
  // either it prints the no-data text. Dropping the fallback would leave the second rule unused,
  // which ExpectEveryRuleUsed reports.
  OnPage("0", PageBody("[]", 0));
  OnPage("1", PageBody("[]", 0));
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"analysis", "ls"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "暂无数据\n");

  auto reqs = fp.Requests();
  // Asserted before the indexing below, so a missing request ends the test instead of reading past
  // the end.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].query.at("subTask"), Strings{"0"});
  EXPECT_EQ(reqs[1].query.at("subTask"), Strings{"1"});
  for (const auto& q : reqs) {
    EXPECT_EQ(q.query.at("pageNo"), Strings{"1"});
    EXPECT_EQ(q.query.at("pageSize"), Strings{"20"});
    EXPECT_EQ(q.query.at("projectId"), Strings{"P1234"});
    EXPECT_EQ(q.query.at("taskId"), Strings{""});  // sent even when empty
    // Unset user and name filters are left out of the query, unlike taskId.
    EXPECT_EQ(q.query.count("tpuse"), 0u);
    EXPECT_EQ(q.query.count("taskName"), 0u);
    EXPECT_EQ(q.Header("X-Domain-Code"), "P1234");
  }

  r = env.Run({"analysis", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // An empty list is written as [] and the paging values are still there, so a reader of the JSON
  // needs no special case.
  EXPECT_EQ(DataText(r.out), R"({"page":1,"page_size":20,"records":[],"total":0})");
}

// Page values are put in range before they are sent: 0 becomes page 1 and size 20, and a size of
// 500 is cut to 200. Both -a and --all set the size to 2000, even over --page-size 5, but keep a
// given page, so "-a --page 3" asks for page 3.
TEST_F(AnalysisE2E, LsQueryFromFlags) {
  struct Case {
    Strings args;
    std::string page_no, page_size;
    int64_t payload_size;
  } cases[] = {
      {{}, "1", "20", 20},
      {{"--page", "0", "--page-size", "0"}, "1", "20", 20},
      {{"--page", "0", "--page-size", "500"}, "1", "200", 200},
      {{"-a", "--page", "3"}, "3", "2000", 2000},
      {{"--all", "--page-size", "5"}, "1", "2000", 2000},
  };
  // One parent record ends the command after its first query, so the last request seen in the loop
  // is the one that belongs to the current case.
  OnPage("0", PageBody(R"([{"taskId":"p1"}])", 1));
  for (const auto& c : cases) {
    Strings args = {"analysis", "ls", "--output", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Requests pile up over the cases because the fake is not reset here; the newest is the one to
    // check.
    auto q = fp.Requests().back().query;
    EXPECT_EQ(q.at("pageNo"), Strings{c.page_no}) << args.back();
    EXPECT_EQ(q.at("pageSize"), Strings{c.page_size}) << args.back();
    jsonv::Value out = Json(r.out);
    // The size is reported twice, under data and under metadata, and both must show the value
    // really sent, not the one typed: 200 for a typed 500.
    EXPECT_EQ(out.get("data")->get("page_size")->number(), c.payload_size);
    EXPECT_EQ(out.get("metadata")->get("page_size")->number(), c.payload_size);
  }

  // The stray word "extra" does not make the command fail. The comma list stays a single taskId
  // value, "7,8", and is not split into two.
  auto r = env.Run({"analysis", "ls", "-u", "amy", "-n", "job 1", "-i", "7,8", "extra"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto q = fp.Requests().back().query;
  EXPECT_EQ(q.at("tpuse"), Strings{"amy"});
  EXPECT_EQ(q.at("taskName"), Strings{"job 1"});
  EXPECT_EQ(q.at("taskId"), Strings{"7,8"});
}

// Status counts are summed per parent: p1 has 1 + 2 + 4 = 7 in total, and its "Completed" and
// "completed" add up to 3 because case is ignored. Deleted tasks count in the total without a part
// of their own. For p3, error and failed share one label but stay two parts. The text entry among
// the records is skipped, so four entries give three records.
TEST_F(AnalysisE2E, LsParentsWithCountsTotalAndHint) {
  // The server's total of 0 gives way to the number of records.
  OnPage("0", PageBody(R"([
    {"taskId":"p1","taskName":"first","tpuse":"amy","createTime":"2024-05-01",
     "subTasks":[{"status":"Completed","quantity":1},{"status":"completed","quantity":2},
                 {"status":"deleted","quantity":4}]},
    {"taskId":"p2","taskName":"second","tpuse":"bob","createTime":"2024-05-02"},
    "not a record",
    {"taskId":"p3","subTasks":[{"status":"error","quantity":1},{"status":"failed","quantity":2}]}])",
                       0));
  auto r = env.Run({"analysis", "ls", "-o", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  jsonv::Value out = Json(r.out);
  const jsonv::Value& data = *out.get("data");
  EXPECT_EQ(data.get("total")->number(), 3);
  EXPECT_EQ(out.get("metadata")->get("total")->number(), 3);
  const auto& records = data.get("records")->as_array();
  ASSERT_EQ(records.size(), 3u);
  // Written straight from the parsed record, so the order of the members is checked along with
  // their values.
  EXPECT_EQ(jsonv::Write(records[0], {.escape_html = false}),
            R"({"task_id":"p1","task_name":"first","create_user":"amy","task_num":"总任务: 7; 完成: 3",)"
            R"("create_time":"2024-05-01"})");
  // A parent without subTasks still gets a count text, with a total of 0 and no status parts.
  EXPECT_EQ(records[1].get("task_num")->as_string(), "总任务: 0");
  EXPECT_EQ(records[2].get("task_num")->as_string(), "总任务: 3; 失败: 1; 失败: 2");

  r = env.Run({"analysis", "ls"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Column widths count a Chinese character as two places: the four characters of the first
  // heading take 8, and one blank of padding makes the 9 dashes. Fields that p3 lacks become blank
  // cells.
  EXPECT_EQ(r.out,
            "+---------+---------+-------+----------------------------+-----------+\n"
            "|任务编号 |任务名称 |创建人 |任务数                      |创建时间   |\n"
            "+---------+---------+-------+----------------------------+-----------+\n"
            "|p1       |first    |amy    |总任务: 7; 完成: 3          |2024-05-01 |\n"
            "|p2       |second   |bob    |总任务: 0                   |2024-05-02 |\n"
            "|p3       |         |       |总任务: 3; 失败: 1; 失败: 2 |           |\n"
            "+---------+---------+-------+----------------------------+-----------+\n"
            "共 3 条，第 1/1 页\n");
  EXPECT_EQ(fp.Count("GET", kPage), 2u);  // no sub-task query after parents
}

TEST_F(AnalysisE2E, LsSubTasksInEachFormat) {
  OnPage("0", PageBody("[]", 0));
  // One record with a server total of 45: a total other than 0 is kept as it is, so at 20 a page
  // the footer below speaks of 3 pages (45 / 20 rounded up) and hints at page 2.
  OnPage("1", PageBody(std::string("[") + kSubTask + "]", 45));
  auto r = env.Run({"analysis", "ls", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r.out),
            R"({"page":1,"page_size":20,"records":[{"task_id":"s1","task_name":"n1","status":"运行中",)"
            R"("project_id":"P1234","code":"a\nb","create_user":"amy","create_time":"t1","update_time":"t2",)"
            R"("computing_name":"c","amount":"-","image_name":"img"}],"total":45})");

  r = env.Run({"analysis", "ls", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // In ndjson the whole list is one line, followed by a closing summary line. The summary counts
  // 1, not the server's 45.
  EXPECT_TRUE(r.out.starts_with(R"({"page":1,"page_size":20,"records":[{"task_id":"s1")")) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n" R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})" "\n")) << r.out;

  r = env.Run({"analysis", "ls"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The table has more columns than these, so the checks look for the start of each row instead of
  // comparing the whole output.
  EXPECT_NE(r.out.find("|任务编号 |任务名称 |状态   |项目编号 |代码名称 |"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("|s1       |n1       |运行中 |P1234    |a        |"), std::string::npos) << r.out;
  // The line feed in "a\nb" splits the cell: "b" goes on a row of its own, with the other cells
  // blank, so the columns stay aligned.
  EXPECT_NE(r.out.find("|         |         |       |         |b        |"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("共 45 条，第 1/3 页，使用 --page 2 查看下一页\n")) << r.out;
}

TEST_F(AnalysisE2E, ListAndLogNeedAProject) {
  // Replaces the config SetUp wrote, taking the project away.
  Login("");
  // Each argument list is taken by value because the body appends the output flags to it for the
  // second run.
  for (Strings args : {Strings{"analysis", "ls"}, Strings{"analysis", "info", "1"}, Strings{"analysis", "log", "1"},
                       Strings{"analysis", "consume", "1"}}) {
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, 2) << args[1];
    EXPECT_EQ(r.out, "");
    // In text form the error goes to standard error and standard output stays empty; with JSON
    // output the same code is found on standard output. The exit code is 2 either way.
    EXPECT_EQ(r.err,
              "Error: No project selected\nbusiness_code: 41102\nhint: Run vorn project switch --id <code> first\n");
    args.insert(args.end(), {"--output", "json"});
    r = env.Run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.out.find(R"("business_code": 41102)"), std::string::npos) << r.out;
  }
  // The project is checked before anything is sent, so not one of the eight runs reaches the
  // platform.
  EXPECT_TRUE(fp.Requests().empty());
}

// For ls and log, -o names a format and not a file. A value such as list.txt, which is no known
// format, still gives the indented JSON envelope, exactly as "json" does.
TEST_F(AnalysisE2E, OwnOutputFlagIsTheFormatAndWritesNoFile) {
  OnPage("0", PageBody(R"([{"taskId":"p1"}])", 1));
  fp.On("POST", std::string(kLogs) + "9", Answer::Json(R"({"code":0,"message":"L"})"));
  testsupport::TempDir cwd;
  for (Strings args : {Strings{"analysis", "ls", "-o", "list.txt"}, Strings{"analysis", "ls", "-o", "json"},
                       Strings{"analysis", "log", "9", "-o", "out.txt"}, Strings{"analysis", "log", "9", "-o", "json"}}) {
    auto argv = args;
    argv.insert(argv.begin(), testsupport::VornBinary());
    // Every run starts in the empty temporary folder, so a file wrongly written for list.txt or
    // out.txt would land there and be caught by the is_empty check after the loop.
    auto r = testsupport::RunProgram(argv, env.Environment(), "", testsupport::kRunLimit, cwd.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\n  \"data\": {")) << r.out;
  }
  EXPECT_TRUE(std::filesystem::is_empty(cwd.path()));

  // An error follows the same format.
  Login("");
  auto r = env.Run({"analysis", "log", "9", "-o", "json"});
  EXPECT_EQ(r.exit_code, 2);
  // The flag must be honoured on the error path too: the error moves to standard output and
  // standard error stays empty.
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(R"("business_code": 41102)"), std::string::npos) << r.out;
}

// ---------------------------------------------------------------- info

TEST_F(AnalysisE2E, InfoOfASubTask) {
  // The log is fetched first, then the id is looked up among the sub-tasks. A hit there ends the
  // search, so two requests are enough and no parent query follows.
  fp.On("POST", std::string(kLogs) + "s1", Answer::Json(R"({"code":0,"message":"L"})"));
  OnPage("1", PageBody(std::string("[") + kSubTask + "]", 9), {{"taskId", "s1"}});
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"analysis", "info", "s1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(fp.Requests().size(), 2u);
  // Index 1, because index 0 is the log request.
  auto q = fp.Requests()[1].query;
  EXPECT_EQ(q.at("pageNo"), Strings{"1"});
  // info asks for pages of 10, where ls defaults to 20.
  EXPECT_EQ(q.at("pageSize"), Strings{"10"});
  EXPECT_EQ(q.at("projectId"), Strings{"P1234"});
  jsonv::Value out = Json(r.out);
  EXPECT_EQ(out.get("metadata")->get("page")->number(), 1);
  EXPECT_EQ(out.get("metadata")->get("page_size")->number(), 10);
  EXPECT_EQ(out.get("data")->get("total")->number(), 1);  // the items, not the server's total
  EXPECT_EQ(out.get("data")->get("log")->as_string(), "L");

  r = env.Run({"analysis", "info", "s1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("|s1       |n1 "), std::string::npos) << r.out;
  // The order in text form is the table, the paging line, then the log under its heading.
  EXPECT_TRUE(r.out.ends_with("+\n共 1 条，第 1/1 页\n运行日志：\nL\n")) << r.out;
}

// The id is unknown as a sub-task but known as a parent, so the steps are log, sub-task by taskId,
// parent by taskId, and children by parentId. Two of the rules share subTask=1 and differ in the
// other query member, which lets the fake tell the two look-ups apart.
TEST_F(AnalysisE2E, InfoOfAParentListsItsSubTasks) {
  fp.On("POST", std::string(kLogs) + "p1", Answer::Json(R"({"code":0,"message":"L"})"));
  OnPage("1", PageBody("[]", 0), {{"taskId", "p1"}});
  OnPage("0", PageBody(R"([{"taskId":"p1"}])", 1), {{"taskId", "p1"}});
  OnPage("1", PageBody("[]", 0), {{"parentId", "p1"}});
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"analysis", "info", "p1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A parent with no children is still a success: the no-data text takes the table's place and the
  // log follows as usual.
  EXPECT_EQ(r.out, "暂无数据\n运行日志：\nL\n");
  auto reqs = fp.Requests();
  ASSERT_EQ(reqs.size(), 4u);
  // The query for the children must not carry taskId, or it would narrow the answer to the
  // parent's own id.
  EXPECT_EQ(reqs[3].query.count("taskId"), 0u);
  EXPECT_EQ(reqs[3].query.at("subTask"), Strings{"1"});

  r = env.Run({"analysis", "info", "p1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r.out), R"({"log":"L","records":[],"total":0})");
}

// An id found in neither page is treated as a notebook task: its detail gives resultPath, and the
// notebook at that path is fetched and printed.
TEST_F(AnalysisE2E, InfoOfANotebookTask) {
  fp.On("POST", std::string(kLogs) + "n1", Answer::Json(R"({"code":0,"message":"L"})"));
  OnPage("1", PageBody("[]", 0));
  OnPage("0", PageBody("[]", 0));
  fp.On("GET", std::string(kDetail) + "n1", Answer::Json(R"({"code":0,"result":{"resultPath":"/r/x.ipynb"}})"));
  fp.AddRule({.method = "GET",
              .path = kNotebook,
              .query = {{"path", "/r/x.ipynb"}},
              .answers = {Answer::Json(R"({"code":0,"data":{"cells":[
                  {"cell_type":"code","source":["a\n","b"],"outputs":[{"text":["1"]},{}]},
                  {"cell_type":"markdown","source":[]}]}})")}});
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"analysis", "info", "n1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Each source entry gets a line feed of its own, so "a\n" is followed by an empty line before
  // "b". The output text "1" comes after the source, while the empty output object and the empty
  // markdown cell print nothing.
  EXPECT_EQ(r.out, "a\n\nb\n1\n运行日志：\nL\n");

  r = env.Run({"analysis", "info", "n1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The JSON form passes the cells on as they came, empty ones included, and adds the log and the
  // task id.
  EXPECT_EQ(DataText(r.out), R"({"cells":[{"cell_type":"code","source":["a\n","b"],"outputs":[{"text":["1"]},{}]},)"
                             R"({"cell_type":"markdown","source":[]}],"log":"L","task_id":"n1"})");
  // There is no list here, so the metadata must carry no page.
  EXPECT_EQ(Json(r.out).get("metadata")->get("page"), nullptr);
}

// Neither a failed log request (404) nor a missing resultPath makes info fail. JSON shows them as
// an empty log and null cells; the text form prints nothing, not even the log heading.
TEST_F(AnalysisE2E, InfoWithoutResultPathOrLog) {
  fp.On("POST", std::string(kLogs) + "n1", Answer::Json(R"({"code":404,"msg":"gone"})", 404));
  OnPage("1", PageBody("[]", 0));
  OnPage("0", PageBody("[]", 0));
  fp.On("GET", std::string(kDetail) + "n1", Answer::Json(R"({"code":0,"result":{}})"));
  auto r = env.Run({"analysis", "info", "n1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(DataText(r.out), R"({"cells":null,"log":"","task_id":"n1"})");
  r = env.Run({"analysis", "info", "n1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // Without a path there is nothing to ask for, so the notebook endpoint is left alone in both
  // runs.
  EXPECT_EQ(fp.Count("GET", kNotebook), 0u);
}

TEST_F(AnalysisE2E, InfoFailures) {
  struct Case {
    const char* name;
    Answer page;
    int exit_code;
    const char* err;
  } cases[] = {
      {"page HTTP 500", Answer::Json(R"({"code":1})", 500), 7, "business_code: 99999"},
      {"page undecodable", Answer::Json(R"({"code":0,"result":{"total":"many"}})"), 1,
       "Error: Task list query failed: unmarshal offline page: cannot unmarshal string into field total"},
  };
  // The log answers well in both cases, so the failure can come from the page query alone. Reset
  // clears the rules of the case before.
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("POST", std::string(kLogs) + "x", Answer::Json(R"({"code":0,"message":"L"})"));
    fp.On("GET", kPage, c.page);
    auto r = env.Run({"analysis", "info", "x"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.name << ": " << r.err;
    // The log had already been fetched when the page failed, yet none of it may reach standard
    // output.
    EXPECT_EQ(r.out, "") << c.name;
  }
}

// Ids go into the path as one segment: "/", "?", "#" and blanks cannot reach
// another endpoint; digits are sent as they are.
TEST_F(AnalysisE2E, InfoEscapesTheIdInPaths) {
  // The id would climb to another path if it were sent raw. Escaped, "/" becomes %2F, the blank
  // %20, "?" %3F and "#" %23, while the dots stay as they are.
  const std::string id = "1/../2 x?y#z";
  const std::string escaped = "1%2F..%2F2%20x%3Fy%23z";
  // Rules are given the plain id; the escaped form is checked against the request's target further
  // down.
  fp.On("POST", std::string(kLogs) + id, Answer::Json(R"({"code":0})"));
  OnPage("1", PageBody("[]", 0));
  OnPage("0", PageBody("[]", 0));
  fp.On("GET", std::string(kDetail) + id, Answer::Json(R"({"code":0})"));
  auto r = env.Run({"analysis", "info", id});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto reqs = fp.Requests();
  // Log, sub-task page, parent page, detail. The detail has no result, so no notebook request
  // follows.
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].target, std::string(kLogs) + escaped);
  EXPECT_EQ(reqs[1].query.at("taskId"), Strings{id});
  EXPECT_EQ(reqs[3].target, std::string(kDetail) + escaped);

  fp.Reset();
  // This id is too large for a double to hold exactly, so it arrives unchanged only if it is never
  // turned into a floating-point number.
  fp.On("POST", std::string(kLogs) + "2085665045460115458", Answer::Json(R"({"code":0})"));
  r = env.Run({"analysis", "log", "2085665045460115458"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests().back().target, std::string(kLogs) + "2085665045460115458");
}

// ---------------------------------------------------------------- log

TEST_F(AnalysisE2E, LogAnswers) {
  // message is used first and msg stands in when it is empty, even with code 1. A code of 500
  // inside the body hides the text but is no failure, while an HTTP status of 500 is one, with
  // exit code 7. An empty body counts as an empty log; a message of the wrong type gives exit code
  // 1.
  struct Case {
    const char* name;
    Answer answer;
    int exit_code;
    std::string out;
  } cases[] = {
      {"message", Answer::Json(R"({"code":0,"message":"line 1\nline 2","msg":"m"})"), 0,
       "运行日志：\nline 1\nline 2\n"},
      {"msg when message is empty", Answer::Json(R"({"code":1,"msg":"y"})"), 0, "运行日志：\ny\n"},
      {"code 500 gives no log", Answer::Json(R"({"code":500,"message":"x"})"), 0, "运行日志：\n"},
      {"no texts", Answer::Json(R"({"code":0})"), 0, "运行日志：\n"},
      {"empty body", Answer::Text("", 200, "application/json"), 0, "运行日志：\n"},
      {"HTTP 500", Answer::Json(R"({"code":0,"message":"x"})", 500), 7, ""},
      {"undecodable", Answer::Json(R"({"code":0,"message":["x"]})"), 1, ""},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("POST", std::string(kLogs) + "42", c.answer);
    auto r = env.Run({"analysis", "log", "42"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    const auto req = fp.Requests().back();
    // The task id travels in the path, so the body holds the project and nothing else.
    EXPECT_EQ(req.body, R"({"projectId":"P1234"})");
    EXPECT_EQ(req.Header("X-Domain-Code"), "P1234");
  }

  fp.Reset();
  fp.On("POST", std::string(kLogs) + "42", Answer::Json(R"({"code":0,"message":["x"]})"));
  auto r = env.Run({"analysis", "log", "42", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1);
  // The undecodable answer again, now in JSON form: the business code and the decoding step that
  // failed are both readable from standard output.
  EXPECT_NE(r.out.find(R"("business_code": 81301)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("unmarshal shell logs: "), std::string::npos) << r.out;

  fp.Reset();
  fp.On("POST", std::string(kLogs) + "42", Answer::Json(R"({"code":500,"message":"x"})"));
  r = env.Run({"analysis", "log", "42", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // A hidden log is an empty string in the JSON, not null or a missing member.
  EXPECT_EQ(DataText(r.out), R"({"log":"","task_id":"42"})");
}

}  // namespace
