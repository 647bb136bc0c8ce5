// `vorn data download --type raysync` end to end: the relay transfer, the
// state reported for each mix of ready and pending files, the command
// request for the ready files, and the failures.
#include <gtest/gtest.h>

#include "data_download_rig.h"

namespace {

using dltest::DataText;
using dltest::Json;
using fake::Answer;

// The same two paths register the fake's answers and later pick the recorded requests out again,
// so one constant serves both the setup and the check.
constexpr const char* kTransfer = "/api/data/file/raysyncTransfer";
constexpr const char* kCommand = "/api/data/file/getRaysyncDownloadCmd";
// Expected when files are listed and none is ready. The mode makes no difference then: the last
// two cases carry it for command and for client.
constexpr const char* kHintA =
    "文件正在传输至镭速中转站过程中，传输进度请在下载页面查看；若传输完成，需要用户再次手动执行 CLI 命令才能下载到本地";
// Expected in client mode when one file is ready and the other is not. With all files ready, or
// none listed, a shorter hint written out in the case takes its place.
constexpr const char* kHintB =
    "仅已传输完成的文件会立即下载到本地，传输进度请在操作界面查看；其余待传输文件需在传输完成后再次执行 CLI 下载命令";
constexpr const char* kExecHint = "请在已安装并配置 Raysync 工具的终端中执行上述命令";

// Builds the two-entry file list of a transfer answer, with the paths the test asks for. The
// statuses are pasted in without escaping, so they must not hold quotes or backslashes.
// Files("queued", "") leaves the second entry with an empty status, which counts as not ready.
std::string Files(const std::string& a_status, const std::string& b_status) {
  return R"([{"path":"/Files/a.txt","status":")" + a_status + R"("},{"path":"/Files/b","status":")" + b_status +
         R"("}])";
}

// A file counts as ready on the exact text "transferred"; the capital T of "Transferred" makes it
// pending. An empty list is not taken as pending: both modes then go on as if everything were
// ready, and total_count stays 2 because two paths were asked for.
TEST(DataDownloadRaysync, StateOfTheRelayTransfer) {
  const std::string head = R"({"download_mode":")";
  struct Case {
    const char* label;
    const char* mode;
    std::string files;     // the transfer answer's files
    // "[]" and "" differ: "[]" expects a command request with an empty file list, "" expects no
    // command request at all.
    std::string ready;     // the command request's files; "" when none is sent
    // Compared as one string, so an extra key fails the case too. pending_count and ready_count
    // belong to the mixed cases alone, where one file is ready and one is not.
    std::string payload;   // with <T> for the target
    const char* message;
  } cases[] = {
      {"command, all ready", "command", Files("transferred", "transferred"), Files("transferred", "transferred"),
       R"({"command":"rayfile get T1","command_type":"shell","download_mode":"command","execute_hint":")" +
           std::string(kExecHint) + R"(","status":"command_generated","target":"dl","total_count":2,"type":"raysync"})",
       "镭速下载命令已生成"},
      {"command, one ready", "command", Files("transferred", "Transferred"),
       R"([{"path":"/Files/a.txt","status":"transferred"}])",
       R"({"command":"rayfile get T1","command_type":"shell","download_mode":"command","execute_hint":")" +
           std::string(kExecHint) +
           R"(","pending_count":1,"ready_count":1,"status":"command_generated","target":"dl","total_count":2,"type":"raysync"})",
       "镭速下载命令已生成"},
      {"command, nothing listed", "command", "[]", "[]",
       R"({"command":"rayfile get T1","command_type":"shell","download_mode":"command","execute_hint":")" +
           std::string(kExecHint) + R"(","status":"command_generated","target":"dl","total_count":2,"type":"raysync"})",
       "镭速下载命令已生成"},
      {"client, one ready", "client", Files("pending", "transferred"), "",
       R"({"download_mode":"client","operation_record_hint":")" + std::string(kHintB) +
           R"(","pending_count":1,"ready_count":1,"status":"partial_downloading","target":"dl","total_count":2,"type":"raysync"})",
       "部分文件正在下载至本地过程中"},
      {"client, all ready", "client", Files("transferred", "transferred"), "",
       R"({"download_mode":"client","operation_record_hint":"传输进度请在操作界面查看","status":"downloading","target":"dl","total_count":2,"type":"raysync"})",
       "文件正在下载至本地过程中"},
      {"client, nothing listed", "client", "[]", "",
       R"({"download_mode":"client","operation_record_hint":"传输进度请在操作界面查看","status":"downloading","target":"dl","total_count":2,"type":"raysync"})",
       "文件正在下载至本地过程中"},
      {"command, none ready", "command", Files("transferring", "Transferred"), "",
       R"({"operation_record_hint":")" + std::string(kHintA) +
           R"(","status":"transferring","target":"dl","task_id":"T1","total_count":2,"type":"raysync"})",
       "已提交镭速传输任务"},
      {"client, none ready", "client", Files("queued", ""), "",
       R"({"operation_record_hint":")" + std::string(kHintA) +
           R"(","status":"transferring","target":"dl","task_id":"T1","total_count":2,"type":"raysync"})",
       "已提交镭速传输任务"},
  };
  for (const auto& c : cases) {
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.Record("/Files/b", R"({"id":"m2","name":"b","dataType":1})");  // a folder passes
    // The task id T1 given here has to come back in the body of the command request, or in the
    // payload when nothing is ready yet.
    rig.fp.On("POST", kTransfer, Answer::Json(R"({"code":0,"data":{"task_id":"T1","files":)" + c.files + "}}"));
    // Registered just for the cases that should ask for a command, as the rig is told next to
    // expect every rule to be used.
    if (!c.ready.empty()) rig.fp.On("POST", kCommand, Answer::Json(R"({"code":0,"data":{"command":"rayfile get T1"}})"));
    rig.fp.ExpectEveryRuleUsed();
    auto r = rig.Run({"-T", "raysync", "-m", c.mode, "-p", "/Files/a.txt,/Files/b", "-t", "dl"});
    ASSERT_EQ(r.exit_code, 0) << c.label << r.out << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(DataText(env), c.payload) << c.label;
    EXPECT_EQ(env.get("message")->as_string(), c.message) << c.label;
    EXPECT_EQ(env.get("exit_code")->number(), 0) << c.label;
    // The look-ups of the two paths are recorded as well, so the requests are picked by path.
    for (const auto& q : rig.fp.Requests()) {
      if (q.path == kTransfer) {
        EXPECT_TRUE(q.body.starts_with(R"({"projectId":"P001","zone":"bj","target":"dl","files":[{"id":"f1",)"))
            << c.label << q.body;
        // A search, not a comparison of the whole body, because the fields of the first record
        // stand between the two ids.
        EXPECT_NE(q.body.find(R"({"id":"m2",)"), std::string::npos) << c.label << q.body;
      }
      if (q.path == kCommand) {
        // The entries go back as the transfer answer gave them, less the pending ones. With one
        // file ready, the list holds a.txt and leaves /Files/b out.
        EXPECT_EQ(q.body, R"({"projectId":"P001","zone":"bj","target":"dl","task_id":"T1","files":)" + c.ready + "}")
            << c.label;
      }
    }
    // The loop above checks nothing if the request was not sent, so the count is what proves that
    // it was sent once or not at all.
    EXPECT_EQ(rig.fp.Count("POST", kCommand), c.ready.empty() ? 0u : 1u) << c.label;
  }
}

// An empty or missing value has a code of its own, 1221 for the task id and 1223 for the command,
// while an answer of the wrong JSON type gives 99999. The process itself exits with 7 in each
// case.
TEST(DataDownloadRaysync, AnswersWithoutTaskOrCommand) {
  struct Case {
    const char* label;
    // Both are pasted in as the value of "data", so they must be complete JSON, such as null or
    // [1].
    std::string transfer, command;  // answer data; command "" when not asked
    int exit_code;
    double code;
    std::string error;
  } cases[] = {
      {"no task id", R"({"task_id":"","files":[]})", "", 7, 1221, "server returned empty raysync transfer task id"},
      {"no data", "null", "", 7, 1221, "server returned empty raysync transfer task id"},
      {"a task id that is no text", R"({"task_id":5})", "", 7, 99999,
       "unmarshal raysync transfer response: cannot unmarshal number into field task_id of type string"},
      {"no command", R"({"task_id":"T1","files":[]})", R"({"command":"","command_type":"shell"})", 7, 1223,
       "server returned empty raysync command"},
      {"a command answer that is no object", R"({"task_id":"T1","files":[]})", "[1]", 7, 99999,
       "unmarshal raysync cmd response: cannot unmarshal array into field data of type object"},
  };
  for (const auto& c : cases) {
    dltest::Rig rig;
    rig.File("/Files/a.txt", "f1", "a.txt");
    rig.fp.On("POST", kTransfer, Answer::Json(R"({"code":0,"data":)" + c.transfer + "}"));
    if (!c.command.empty()) rig.fp.On("POST", kCommand, Answer::Json(R"({"code":0,"data":)" + c.command + "}"));
    rig.fp.ExpectEveryRuleUsed();
    // Without -m the command mode applies: the cases with a task id and an empty file list go on
    // to ask for a command.
    auto r = rig.Run({"-T", "raysync", "-p", "/Files/a.txt"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.label << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.label;
    EXPECT_EQ(env.get("data")->get("error")->as_string(), c.error) << c.label;
  }
}

// The FastQ/BAM test reads the record's name, not the path; a path not found
// joins the same envelope, and nothing is transferred.
TEST(DataDownloadRaysync, RejectedBatch) {
  dltest::Rig rig;
  rig.File("/Files/raw/sample", "f1", "sample.FQ.GZ");
  // Passes, since ".bam" inside a name is not enough; it has to end the name. The record above
  // fails although its suffix is in capitals.
  rig.File("/Files/raw/reads.bam.txt", "f2", "reads.bam.txt");
  rig.Lookup("/Files/raw/gone", Answer::Json(R"({"code":0,"data":{"total":0,"records":[]}})"));
  auto r = rig.Run({"-T", "raysync", "-p", "/Files/raw/sample,/Files/raw/reads.bam.txt,/Files/raw/gone", "-t", "x"});
  // The rejection shows in the envelope's exit_code of 1, while the process still exits with 0.
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  auto env = Json(r.out);
  EXPECT_EQ(env.get("exit_code")->number(), 1);
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 1214);
  // The path not found comes first although it was given last, so the failures do not follow the
  // order of --path. The batch has code 1214, and each item keeps its own.
  EXPECT_EQ(DataText(env),
            R"({"failed_count":2,"failed_items":[)"
            R"({"code":1201,"hint":"请检查 --path 路径是否正确，确认对象未被删除","message":"源文件或目录不存在","path":"/Files/raw/gone"},)"
            R"({"code":1220,"hint":"请选择合法格式的文件","message":"镭速下载不支持 FastQ 或 bam 文件","path":"/Files/raw/sample"}],)"
            R"("passed_count":1,"status":"validation_failed","target":"x","total_count":3,"type":"raysync"})");
  EXPECT_EQ(rig.fp.Count("POST", kTransfer), 0u);
}

}  // namespace
