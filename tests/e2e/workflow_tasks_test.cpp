// vorn workflow tasks, start and cancel against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/workflow_fixture.h"
#include "jsonv/json.h"

namespace {

using testing::HasSubstr;

// Runs vorn workflow tasks, start and cancel and checks both directions: the query and body that
// reach the fake platform, and the text or JSON made from its answer. Bodies are parsed and
// written again with sorted keys, so the comparisons do not depend on the order in which vorn
// writes them. Cancel needs two endpoints, since it looks the tasks up in the list before it sends
// the ids it found. Several tests also count requests to show that bad input is refused before
// anything is sent.
constexpr const char* kList = "/api/task/vornTask/userPageTasks";
constexpr const char* kStart = "/api/task/vornTask/startTasks";
constexpr const char* kCancel = "/api/task/vornTask/cancelTasks";

// `records` is the inside of the array, objects joined by commas or nothing at all. `total` is
// independent of it, so a short page can claim to belong to a longer list.
std::string Page(const std::string& records, int total) {
  return R"({"code":0,"data":{"records":[)" + records + R"(],"total":)" + std::to_string(total) + "}}";
}

class WorkflowTasks : public testsupport::WorkflowSession {
 protected:
  static std::string Q(const fake::LoggedRequest& r, const std::string& key) {
    auto it = r.query.find(key);
    return it == r.query.end() || it->second.empty() ? "<none>" : it->second.front();
  }
  // The body as written with sorted keys.
  static std::string Body(const fake::LoggedRequest& r) { return jsonv::Write(Json(r.body)); }
};

TEST_F(WorkflowTasks, FiltersTimeAndPaging) {
  fp.On("POST", kList, fake::Answer::Json(Page("", 0)));
  // Page 0 becomes 1, size 0 becomes the default 20, and 500 is capped at 200. With -a the size is
  // 2000 whatever --page-size says, but the page stays as given. A single day fills both ends of
  // the time range, while "2024-05-01~" sends an empty endTime.
  struct Case {
    std::vector<std::string> args;
    std::string body;
    std::string page, limit;
  } cases[] = {
      {{}, R"({"projectId":"P1"})", "1", "20"},
      {{"-u", "bob", "-n", "wf", "-i", "T1,T2", "-s", "running", "-e", "S1", "--page", "0", "--page-size", "0"},
       R"({"createUsername":"bob","keyword":"T1,T2","projectId":"P1","sampleId":"S1","status":"running","wfName":"wf"})",
       "1", "20"},
      {{"--time", "2024-05-01", "--page-size", "500"},
       R"({"endTime":"2024-05-01","projectId":"P1","startTime":"2024-05-01"})", "1", "200"},
      {{"--time", "2024-05-01~", "-a", "--page", "2", "--page-size", "5"},
       R"({"endTime":"","projectId":"P1","startTime":"2024-05-01"})", "2", "2000"},
  };
  for (const auto& c : cases) {
    // Starting over for each case keeps the request count at one, so reqs[0] belongs to this run.
    fp.Reset();
    fp.On("POST", kList, fake::Answer::Json(Page("", 0)));
    std::vector<std::string> args = {"workflow", "tasks", "-o", "json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto reqs = fp.Requests(kList);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(Body(reqs[0]), c.body);
    EXPECT_EQ(Q(reqs[0], "page"), c.page);
    EXPECT_EQ(Q(reqs[0], "limit"), c.limit);
    auto e = Json(r.out);
    // The output reports the corrected page and size, not the numbers typed by the user.
    EXPECT_EQ(jsonv::Write(*e.get("data")), R"({"page":)" + c.page + R"(,"page_size":)" + c.limit +
                                                R"(,"records":[],"total":0})");
  }

  fp.Reset();
  // Two "~" make no valid range, and the run must stop before it contacts the platform.
  auto bad = env.Run({"workflow", "tasks", "--time", "a~b~c"});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_THAT(bad.err, HasSubstr("--time 参数格式错误"));
  EXPECT_THAT(bad.err, HasSubstr("business_code: 81001\n"));
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(WorkflowTasks, RowsAndTable) {
  // The second record tests the odd cases: an empty id, a status in lower case and a finish time
  // before the creation time. The total of 45 exceeds the two records on purpose.
  fp.On("POST", kList,
        fake::Answer::Json(Page(R"({"taskId":"T1","status":"Submitted","createTime":"2024-05-01 10:00:00",)"
                                R"("taskFinishTime":"2024-05-02 11:01:01","expense":3,"wfName":"wf"},)"
                                R"({"taskId":"","status":"submitted","createTime":"2024-05-01 10:00:00",)"
                                R"("taskFinishTime":"2024-05-01 08:59:59"})",
                                45)));
  auto json = env.Run({"workflow", "tasks", "-o", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const jsonv::Value e = Json(json.out);
  const auto& recs = e.get("data")->get("records")->as_array();
  ASSERT_EQ(recs.size(), 2u);
  // Days are folded into hours: from 10:00:00 to 11:01:01 on the next day is 25h 1m 1s. Absent
  // fields become a dash.
  EXPECT_EQ(jsonv::Write(recs[0]),
            R"({"create_time":"2024-05-01 10:00:00","create_user":"-","duration":"25h 1m 1s","expense":"3",)"
            R"("finish_time":"2024-05-02 11:01:01","memo":"-","sample_id":"-","status":"已提交","task_id":"T1",)"
            R"("wf_name":"wf","wf_version":"-"})");
  // An empty id stays empty, and "submitted" is passed through because the status lookup minds the
  // case of "Submitted".
  EXPECT_EQ(recs[1].get("task_id")->as_string(), "");
  EXPECT_EQ(recs[1].get("status")->as_string(), "submitted");
  // From 10:00:00 back to 08:59:59 is -3601 s. Each part is cut towards zero and keeps its own
  // sign: -1 hour, 0 minutes, -1 second.
  EXPECT_EQ(recs[1].get("duration")->as_string(), "-1h 0m -1s");

  // Surplus words after the command are ignored. At 20 rows a page, 45 tasks need 3 pages.
  auto table = env.Run({"workflow", "tasks", "extra", "words"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("|任务编号 |实体ID |任务状态  |费用 |流程名称 |版本号 |创建人 |创建时间            |"));
  EXPECT_THAT(table.out, HasSubstr("|T1       |-      |已提交    |3    |wf       |"));
  EXPECT_THAT(table.out, HasSubstr("|         |-      |submitted |"));
  EXPECT_THAT(table.out, HasSubstr("共 45 条，第 1/3 页，使用 --page 2 查看下一页\n"));

  fp.Reset();
  fp.On("POST", kList, fake::Answer::Json(R"({"code":0,"data":null})"));
  auto none = env.Run({"workflow", "tasks"});
  EXPECT_EQ(none.out, "暂无数据\n");
}

TEST_F(WorkflowTasks, StartReportsPerTask) {
  // The first message already names W2 and is printed as it is; the second does not, and the JSON
  // puts the id in front. The third answer has no data at all.
  fp.OnSequence("POST", kStart,
                {fake::Answer::Json(R"({"code":0,"data":{"count":1,"unmatched":[{"taskId":"W2","msg":"W2 is running"}]}})"),
                 fake::Answer::Json(R"({"code":0,"data":{"count":1,"unmatched":[{"taskId":"W2","msg":"already running"}]}})"),
                 fake::Answer::Json(R"({"code":0})")});
  // The list is trimmed, blank entries are dropped and the repeated W1 is sent once.
  auto r = env.Run({"workflow", "start", "W1, W2 ,,W1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "成功操作1个任务 W1\n失败操作1个任务\nW2 is running\n");
  auto reqs = fp.Requests(kStart);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(Body(reqs[0]), R"({"projectId":"P1","taskIds":["W1","W2"]})");

  auto json = env.Run({"workflow", "start", "W1,W2", "-o", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  auto e = Json(json.out);
  EXPECT_EQ(jsonv::Write(*e.get("data")),
            R"({"action":"start","failed":"W2 already running","success":"成功操作1个任务 W1\n失败操作1个任务",)"
            R"("task_ids":["W1","W2"]})");

  // Without data the count is 0, yet both ids are listed, since none was reported as unmatched.
  auto empty = env.Run({"workflow", "start", "W1,W2"});
  EXPECT_EQ(empty.out, "成功操作0个任务 W1 W2\n");

  auto blank = env.Run({"workflow", "start", " , "});
  EXPECT_EQ(blank.exit_code, 2);
  EXPECT_THAT(blank.err, HasSubstr("business_code: 30904\n"));
  // Still the three earlier requests: a list of blanks is refused locally.
  EXPECT_EQ(fp.Requests(kStart).size(), 3u);
}

TEST_F(WorkflowTasks, CancelOnlyWhatExists) {
  // The lookup returns W1 and a stranger X but not W2. X must not be cancelled, and W2 must be
  // reported without being sent.
  fp.On("POST", kList, fake::Answer::Json(Page(R"({"taskId":"W1"},{"taskId":"X"})", 2)));
  fp.OnSequence("POST", kCancel,
                {fake::Answer::Json(R"({"code":0,"data":{"count":1}})"),
                 fake::Answer::Json(R"({"code":0,"data":{"count":0,"unmatched":[{"taskId":"W1","msg":"no"}]}})")});
  auto r = env.Run({"workflow", "cancel", "-n", "W1,W2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("|TASK ID |STATUS  |MESSAGE        |\n"));
  EXPECT_THAT(r.out, HasSubstr("|W1      |Success |-              |\n|W2      |Failed  |Task not found |\n"));
  EXPECT_THAT(r.out, HasSubstr("+\n\nTotal: 1 succeeded, 1 failed\n"));
  auto look = fp.Requests(kList);
  ASSERT_EQ(look.size(), 1u);
  EXPECT_EQ(Q(look[0], "page"), "1");
  EXPECT_EQ(Q(look[0], "limit"), "2000");
  // The ids go out as one keyword, with the other filters present but empty.
  EXPECT_EQ(Body(look[0]),
            R"({"endTime":"","keyword":"W1,W2","projectId":"P1","startTime":"","taskFinishTimeEnd":"",)"
            R"("taskFinishTimeStart":"","unTaskIds":[],"wfName":""})");
  EXPECT_EQ(Body(fp.Requests(kCancel)[0]), R"({"projectId":"P1","taskIds":["W1"]})");

  auto json = env.Run({"workflow", "cancel", "--json", R"({"name":"W1,W2"})", "-o", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  auto e = Json(json.out);
  EXPECT_EQ(e.get("message")->as_string(), "Total: 0 succeeded, 2 failed");
  // The platform's own message "no" is replaced by a fixed text, and tasks that were not found
  // count as failed too.
  EXPECT_EQ(jsonv::Write(*e.get("data")),
            R"({"action":"cancel","items":[{"message":"Task cannot be cancelled","status":"failed","task_id":"W1"},)"
            R"({"message":"Task not found","status":"failed","task_id":"W2"}],"summary":{"failed":2,"success":0},)"
            R"("task_ids":["W1","W2"]})");
  // Even with no task cancelled the run itself counts as a success; callers have to read the
  // summary.
  EXPECT_EQ(e.get("exit_code")->number(), 0);
}

TEST_F(WorkflowTasks, CancelRefusals) {
  fp.On("POST", kList, fake::Answer::Json(Page(R"({"taskId":"W1"})", 1)));
  // The list answers with W1 although W9 and W8 were asked for, so ids are matched by vorn itself.
  // With none left the run fails with exit code 5 instead of printing a table.
  auto none = env.Run({"workflow", "cancel", "-n", "W9,W8"});
  EXPECT_EQ(none.exit_code, 5);
  EXPECT_EQ(none.err, "Error: Task not found\nbusiness_code: 30901\nhint: Task(s) W9, W8 do not exist\n");

  // -n wins over the JSON input.
  fp.On("POST", kCancel, fake::Answer::Json(R"({"code":0,"data":{"count":1}})"));
  auto wins = env.Run({"workflow", "cancel", "-n", "W1", "--json", R"({"name":["W2"]})"});
  EXPECT_EQ(wins.exit_code, 0) << wins.err;
  // The last request is the cancel call, which follows the lookup.
  EXPECT_EQ(Json(fp.Requests().back().body).get("taskIds")->as_array().size(), 1u);
  EXPECT_EQ(Body(fp.Requests().back()), R"({"projectId":"P1","taskIds":["W1"]})");

  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string err;
  } cases[] = {
      {{"--json", R"({"name":7})"}, 2, "business_code: 30904\n"},
      {{"-n", " , "}, 2, "business_code: 30904\n"},
      {{}, 2, "business_code: 30904\n"},
      {{"--json", "{bad"}, 7, "business_code: 2\n"},
  };
  // Taken after the runs above, so that the check at the end shows that none of the bad inputs
  // caused a lookup or a cancel.
  const size_t before = fp.Requests().size();
  for (const auto& c : cases) {
    std::vector<std::string> args = {"workflow", "cancel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, c.exit) << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.err));
  }
  EXPECT_EQ(fp.Requests().size(), before);
}

}  // namespace
