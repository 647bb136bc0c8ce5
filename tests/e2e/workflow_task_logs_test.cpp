// vorn workflow task_info and task_log against the fake platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/workflow_fixture.h"
#include "jsonv/json.h"

namespace {

using testing::HasSubstr;

// Runs the vorn command for one task, T1, and compares its exit code, text and JSON with what
// scripted platform answers should lead to. A test sets up the answers before the run that needs
// them; the step list comes first in the chain, because its stdout and stderr paths decide which
// log and directory queries follow. Where a rule holds several answers, successive runs take them
// in turn and the last one is repeated. Reset drops the script so that a test can go on with other
// answers.
constexpr const char* kRecord = "/api/task/vornTask/getUserTaskById";
constexpr const char* kOutputs = "/api/task/vornTask/getOldTaskOutput";
constexpr const char* kSteps = "/api/task/bioc/getJobStepInfo";
constexpr const char* kLog = "/api/task/bioc/queryJobStepOutput";
constexpr const char* kFiles = "/api/task/bioc/getFiles";

// The gaps are deliberate: shard 2 of align has neither stderr nor a status, wf.call has empty
// paths and wf.late has no shards. Just three logs can therefore be fetched, and the submit times
// put wf.call (January 1) before align (January 2).
constexpr const char* kStepsAnswer =
    R"({"code":0,"data":{)"
    R"("wf.sub.align":[{"stdout":"/w/a/stdout","stderr":"/w/a/stderr","submittime":"2024-01-02 10:00:00",)"
    R"("executionStatus":"Done"},{"stdout":"/w/b/stdout","submittime":"2024-01-02 10:00:01"}],)"
    R"("wf.call":[{"stdout":"","stderr":"","submittime":"2024-01-01 09:00:00","executionStatus":"Failed"}],)"
    R"("wf.late":[]}})";

class WorkflowTaskLogs : public testsupport::WorkflowSession {
 protected:
  // `data` is spliced in as raw JSON, so a text log needs its own quotes, as in R"("out")". The
  // path must equal the one the command takes from the step list.
  void Log(const std::string& path, const std::string& type, const std::string& data) {
    fp.AddRule({.method = "POST",
                .path = kLog,
                .query = {{"taskId", "T1"}, {"path", path}, {"logtype", type}, {"page", "1"}, {"limit", "2000"}},
                .answers = {fake::Answer::Json(R"({"code":0,"data":)" + data + "}")}});
  }
  void Steps(const std::string& answer = kStepsAnswer) {
    fp.AddRule({.method = "POST", .path = kSteps, .query = {{"taskId", "T1"}}, .answers = {fake::Answer::Json(answer)}});
  }
  void Record(const std::string& data) {
    fp.AddRule({.method = "GET", .path = kRecord, .query = {{"taskId", "T1"}},
                .answers = {fake::Answer::Json(R"({"code":0,"data":)" + data + "}")}});
  }
};

// Covers the text form with all its sections, then the same task as JSON. The times 10:00:00 and
// 11:00:00 give the duration 1h 0m 0s.
TEST_F(WorkflowTaskLogs, TaskInfoInFull) {
  Record(R"({"taskId":"T1","status":"completed","wfName":"wf","createUsername":"bob","expense":12.5,)"
         R"("createTime":"2024-05-01 10:00:00","taskFinishTime":"2024-05-01 11:00:00","sampleId":"S1",)"
         R"("taskDetail":{"req":{"wfWorkflow":{"inputs":{"wf.ref":"File? remark","wf.sub.x":"Float"}},)"
         R"("analyseParam":{"inputs":{"wf.sub.x":1234567}}}}})");
  // Four ways to a file type: the leading Analysis_Report directory gives Analysis, the suffix
  // gives bam, a name without a suffix stands for itself, and an explicit fileExtension (VCF) wins
  // over the suffix vcf.
  fp.On("GET", kOutputs,
        fake::Answer::Json(R"({"code":0,"data":[{"name":"Analysis_Report/summary/report.html"},{"name":"result.bam"},)"
                           R"({"name":"README"},{"name":"x.vcf","fileExtension":"VCF"}]})"));
  Steps();
  // The three logs use different shapes of `data`: a bare string, an object with an inner data
  // field, and an empty string.
  Log("/w/a/stdout", "stdout", R"("aligned")");
  Log("/w/a/stderr", "stderr", R"({"data":"warn\n"})");
  Log("/w/b/stdout", "stdout", R"("")");

  auto r = env.Run({"workflow", "task_info", "T1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.out, testing::StartsWith("任务编号：T1\n任务状态：完成\n流程名称：wf\n创建人：bob\n分析时长：1h 0m 0s\n"
                                         "实体ID：S1\n创建时间：2024-05-01 10:00:00\n完成时间：2024-05-01 11:00:00\n"
                                         "费用：¥12.5\n备注：\n输入：\n"));
  // The type "File? remark" is cut down to File, and an input without a value in analyseParam
  // shows a dash. The names lose the leading "wf.".
  EXPECT_THAT(r.out, HasSubstr("|ref    |File  |-            |\n|sub.x  |Float |1.234567e+06 |\n"));
  EXPECT_THAT(r.out, HasSubstr("输出：\n"));
  EXPECT_THAT(r.out, HasSubstr("|Analysis     |report.html |\n|bam          |result.bam  |\n"
                               "|README       |README      |\n|VCF          |x.vcf       |\n"));
  // Steps by first submit time, the step without shards last.
  EXPECT_THAT(r.out, HasSubstr("运行日志：\n"));
  EXPECT_THAT(r.out, HasSubstr("|wf.call  |Failed |-         |-            |\n"
                               "|wf.align |Done   |-         |-            |\n"
                               "|wf.late  |       |-         |-            |\n"));
  // A line feed is added just where the log lacks one: "aligned" gets it, "warn\n" does not get a
  // second. The empty log still has its heading, followed by a placeholder.
  EXPECT_THAT(r.out, HasSubstr("\n[wf.align #1 stdout]\naligned\n\n[wf.align #1 stderr]\nwarn\n\n"
                               "[wf.align #2 stdout]\n（暂无日志内容）\n"));

  auto json = env.Run({"workflow", "task_info", "T1", "--output", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  auto d = *Json(json.out).get("data");
  EXPECT_EQ(d.get("expense")->as_string(), "¥12.5");
  // Two entries for shard 1 and one for shard 2; missing or empty paths yield no entry.
  EXPECT_EQ(d.get("log_entries")->as_array().size(), 3u);
  EXPECT_EQ(jsonv::Write(d.get("log_entries")->as_array()[1]),
            R"({"content":"warn\n","log_type":"stderr","shard_no":1,"step_label":"wf.align"})");
}

// An outputs answer that is no list and a failing step query cost their sections but not the run:
// it still exits 0, and the JSON has no keys for them. A missing record, in contrast, is an error.
TEST_F(WorkflowTaskLogs, TaskInfoWithoutSectionsAndMissingTask) {
  Record(R"({"taskId":"T1","status":"queued"})");
  fp.On("GET", kOutputs, fake::Answer::Json(R"({"code":0,"data":{"not":"a list"}})"));
  fp.On("POST", kSteps, fake::Answer::Json("{}", 500));
  auto r = env.Run({"workflow", "task_info", "T1", "-o", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(jsonv::Write(*Json(r.out).get("data")),
            R"({"create_time":"","create_user":"","duration":"","expense":"","finish_time":"","memo":"",)"
            R"("sample_id":"","status":"queued","task_id":"T1","wf_name":""})");

  // An empty object and null must both count as no such task.
  for (const char* data : {"{}", "null"}) {
    fp.Reset();
    Record(data);
    auto missing = env.Run({"workflow", "task_info", "T1"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.err, HasSubstr(": 任务不存在\nbusiness_code: 81101\n"));
  }
}

// The filter takes a step name, optionally followed by a dash and a shard number counted from 1.
// In the "align" case the border "+" right after the row proves that no other step is listed.
TEST_F(WorkflowTaskLogs, StepTableAndNameFilter) {
  Steps();
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string text;  // in stdout, or in stderr on failure
  } cases[] = {
      {{}, 0, "|wf.call  |Failed |"},
      {{"-n", "align"}, 0, "|wf.align |Done |-         |-            |\n+"},
      {{"-n", "align-3"}, 1, "wf.sub.align的线程数取值范围为1 2"},
      {{"-n", "zzz"}, 1, "未找到步骤：zzz"},
      {{"--stdout", "-n", "align"}, 1, "未指定线程数"},
      {{"--stdout", "-n", "align-0"}, 1, "指定线程数有误"},
      {{"--stdout"}, 2, "Error: Parameter error: Missing parameter: -n/--name\nbusiness_code: 30604\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"workflow", "task_log", "T1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    EXPECT_EQ(r.exit_code, c.exit) << r.err;
    EXPECT_THAT(c.exit == 0 ? r.out : r.err, HasSubstr(c.text)) << c.text;
  }
  // The filtered JSON keeps the platform's full step name and the shard record as received, unlike
  // the table with its shortened wf.align.
  auto json = env.Run({"workflow", "task_log", "T1", "-n", "align-2", "-o", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(jsonv::Write(*Json(json.out).get("data")),
            R"({"steps":{"wf.sub.align":[{"stdout":"/w/b/stdout","submittime":"2024-01-02 10:00:01"}]},"task_id":"T1"})");
}

TEST_F(WorkflowTaskLogs, ShardLogsScriptAndOwner) {
  Steps();
  Log("/w/a/stdout", "stdout", R"("out")");
  // With both flags given, stdout alone is printed; no answer is set up for stderr here.
  auto out = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--stdout", "--stderr"});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(out.out, "out\n");

  // The run acts as alice, as the accepted run further down shows, so a record created by bob must
  // be refused.
  Record(R"({"createBy":"bob"})");
  auto refused = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--stdout", "--script"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.err, HasSubstr("仅任务投递者本人可查看"));
  // The one request stems from the first run: the owner check comes before any log is fetched,
  // even though --stdout was asked for too.
  EXPECT_EQ(fp.Count("POST", kLog), 1u);  // none for the refused run

  fp.Reset();
  Steps();
  Record(R"({"createBy":"alice"})");
  // The step list has no script path; it is derived from the directory of the shard's other files,
  // /w/a.
  Log("/w/a/script", "script", R"("")");
  auto script = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--script", "-o", "json"});
  ASSERT_EQ(script.exit_code, 0) << script.err;
  EXPECT_EQ(jsonv::Write(*Json(script.out).get("data")), R"({"content":"","log_type":"script","task_id":"T1"})");
  auto table = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--script"});
  EXPECT_EQ(table.out, "（暂无日志内容）\n");

  // Without a user name nobody is the submitter, not even of a record without one.
  fp.Reset();
  Steps();
  Record("{}");
  // The new config leaves out the user name while the record lacks createBy. Comparing two empty
  // names as equal would let this run through.
  env.WriteConfig(testsupport::SessionConfig(
      {.base_url = fp.BaseURL(), .extra = "lang: en\nhistory_enabled: false\ncurrent_project: P1\n"}));
  auto nameless = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--script"});
  EXPECT_EQ(nameless.exit_code, 1);
  EXPECT_THAT(nameless.err, HasSubstr("仅任务投递者本人可查看"));
}

TEST_F(WorkflowTaskLogs, IntermediateFiles) {
  Steps();
  // The directory is asked for with a trailing slash. The first answer mixes a directory, a hidden
  // log file and a plain file; the second holds nothing but a hidden one.
  fp.AddRule({.method = "POST", .path = kFiles, .query = {{"taskId", "T1"}, {"path", "/w/a/"}},
              .answers = {fake::Answer::Json(
                              R"({"code":0,"data":[{"fileName":"out","fileSize":4096,"isDirectory":true},)"
                              R"({"fileName":"stdout","fileSize":1,"isDirectory":false},)"
                              R"({"fileName":"a.txt","fileSize":12,"isDirectory":false}]})"),
                          fake::Answer::Json(R"({"code":0,"data":[{"fileName":"rc","fileSize":1}]})")}});
  auto r = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--intermediate"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // 4096 bytes become 4.00K. The colour codes around the directory name must not count towards the
  // column width: "out" gets six spaces and "a.txt" four, nine columns both.
  EXPECT_THAT(r.out, HasSubstr("|\x1b[34mout\x1b[0m      |4.00K    |\n|a.txt    |12B      |\n"));
  EXPECT_THAT(r.out, testing::Not(HasSubstr("stdout")));

  auto only = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--intermediate"});
  EXPECT_EQ(only.out, "您的中间结果文件不存在，可能暂未产生数据或数据已被删除。\n");
  // The third run gets the second answer again. JSON output does not hide rc, which the table run
  // above left out.
  auto json = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--intermediate", "-o", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  EXPECT_EQ(jsonv::Write(*Json(json.out).get("data")), R"({"files":[{"fileName":"rc","fileSize":1}],"task_id":"T1"})");
}

TEST_F(WorkflowTaskLogs, FileSizesOverTheWholeSixtyFourBitRange) {
  Steps();
  // The first answer holds both ends of the signed 64-bit range, the next two lie one beyond
  // either end.
  fp.AddRule({.method = "POST", .path = kFiles, .query = {{"taskId", "T1"}, {"path", "/w/a/"}},
              .answers = {fake::Answer::Json(
                              R"({"code":0,"data":[{"fileName":"max","fileSize":9223372036854775807},)"
                              R"({"fileName":"min","fileSize":-9223372036854775808}]})"),
                          fake::Answer::Json(R"({"code":0,"data":[{"fileName":"over","fileSize":9223372036854775808}]})"),
                          fake::Answer::Json(R"({"code":0,"data":[{"fileName":"under","fileSize":-9223372036854775809}]})")}});
  auto r = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--intermediate"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The maximum is about 2^63 bytes, and 2^63 / 2^40 = 8388608, hence 8388608.00T. A negative size
  // is not scaled and stays in bytes.
  EXPECT_THAT(r.out, HasSubstr("|max      |8388608.00T           |\n|min      |-9223372036854775808B |\n"));
  for (int i = 0; i < 2; ++i) {
    auto beyond = env.Run({"workflow", "task_log", "T1", "-n", "align-1", "--intermediate"});
    EXPECT_EQ(beyond.exit_code, 1) << beyond.out;
    EXPECT_THAT(beyond.err, HasSubstr("unmarshal intermediate: fileSize is no 64-bit integer"));
  }
}

// The same flags without a name exit with 2 when steps exist; here the empty step list is reported
// first, with exit code 1.
TEST_F(WorkflowTaskLogs, NoSteps) {
  Steps(R"({"code":0,"data":{}})");
  auto r = env.Run({"workflow", "task_log", "T1", "--stdout"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.err, HasSubstr("暂无数据\nbusiness_code: 81301\n"));
}

}  // namespace
