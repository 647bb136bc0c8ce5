// vorn analysis start, cancel, rm and consume against the fake platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/analysis_fixture.h"

namespace {

using analysistest::AnalysisE2E;
using analysistest::kSamples;
using fake::Answer;
using Strings = std::vector<std::string>;

constexpr const char* kResume = "/mirabook/api/vorn/offline/subTask/resume";
constexpr const char* kCancel = "/mirabook/api/vorn/task/batchCancel";
constexpr const char* kDelete = "/mirabook/api/vorn/task/batchDelete";

std::string CpuPath(const std::string& id) { return std::string(kSamples) + "cpuInfo/" + id; }
std::string MemoryPath(const std::string& id) { return std::string(kSamples) + "memoryInfo/" + id; }

// Counts line feeds, so a last line without one would not be counted.
size_t LineCount(const std::string& s) {
  size_t n = 0;
  for (char c : s) n += c == '\n' ? 1 : 0;
  return n;
}

// ---------------------------------------------------------------- start, cancel, rm

TEST_F(AnalysisE2E, CancelSendsTrimmedIdsAndReportsBothLists) {
  // The answer's code 0 makes this a success although one task is on the failList.
  fp.On("POST", kCancel,
        Answer::Json(R"({"code":0,"successList":["1","2"],"failList":[{"taskId":"3","reason":"r"}]})"));
  auto r = env.Run({"analysis", "cancel", " 12 , 34 ", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto req = fp.Requests().back();
  // The spaces around each id are gone: " 12 , 34 " is sent as "12,34".
  EXPECT_EQ(req.body, R"({"projectId":"P1234","taskIds":"12,34"})");
  EXPECT_EQ(req.Header("X-Domain-Code"), "P1234");
  jsonv::Value out = Json(r.out);
  // The counts and ids in the messages come from the answer's lists (1, 2 and 3), while task_ids
  // repeats the trimmed ids of the command line (12 and 34). The reason given for task 3 is not
  // shown.
  EXPECT_EQ(out.get("message")->as_string(), "成功操作2个任务 1 2\n失败操作1个任务 3");
  EXPECT_EQ(DataText(r.out), R"({"action":"cancel","failed":"失败操作1个任务 3","success":"成功操作2个任务 1 2",)"
                             R"("task_ids":["12","34"]})");

  r = env.Run({"analysis", "cancel", " 12 , 34 "});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "成功操作2个任务 1 2\n失败操作1个任务 3\n");
}

// Each case runs as a table and as JSON. With nothing to report the table is a bare line feed,
// while the JSON message falls back to "success". A failList alone leaves the success line empty,
// hence the leading line feed, and a successList that is no array counts as none. For start, the
// message repeats the argument untrimmed (" 7 ok") though the body carries "7", and "12,abc" is
// accepted, unlike with cancel, rm and consume.
TEST_F(AnalysisE2E, BatchRequestsAndMessages) {
  struct Case {
    Strings args;
    const char* path;
    Answer answer;
    std::string task_ids;  // the body's
    std::string message;   // the envelope's
    std::string table;
  } cases[] = {
      {{"rm", "12,,34"}, kDelete, Answer::Json(R"({"code":0,"successList":["12","34"]})"), "12,,34",
       "成功操作2个任务 12 34", "成功操作2个任务 12 34\n"},
      {{"start", " 7"}, kResume, Answer::Json(R"({"code":0,"msg":"ok"})"), "7", " 7 ok", " 7 ok\n"},
      {{"start", "12,abc"}, kResume, Answer::Json(R"({"code":0,"msg":""})"), "12,abc", "success", "\n"},
      {{"cancel", "5"}, kCancel, Answer::Json(R"({"code":0,"failList":[{"taskId":"5"}]})"), "5",
       "\n失败操作1个任务 5", "\n失败操作1个任务 5\n"},
      {{"rm", "5"}, kDelete, Answer::Json(R"({"code":0})"), "5", "success", "\n"},
      {{"rm", "5"}, kDelete, Answer::Json(R"({"code":0,"successList":"5"})"), "5", "success", "\n"},
  };
  for (const auto& c : cases) {
    // Several cases use the same path with different answers, so each sets its rule anew.
    fp.Reset();
    fp.On("POST", c.path, c.answer);
    Strings args = {"analysis"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(r.out, c.table) << c.args[1];
    EXPECT_EQ(fp.Requests().back().body, R"({"projectId":"P1234","taskIds":")" + c.task_ids + "\"}");

    // Extends the same arguments, so the second run differs from the first only in its output
    // format.
    args.insert(args.end(), {"--output", "json"});
    r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << c.args[1] << ": " << r.err;
    EXPECT_EQ(Json(r.out).get("message")->as_string(), c.message) << c.args[1];
  }

  fp.Reset();
  fp.On("POST", kDelete, Answer::Json(R"({"code":0})"));
  auto r = env.Run({"analysis", "rm", "12,,34", "--output", "ndjson"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The empty entry between the two commas is kept as an id of its own. The summary counts the one
  // action record, not the three ids in it, so total is 1.
  EXPECT_EQ(r.out, R"({"action":"rm","failed":"","success":"","task_ids":["12","","34"]})"
                   "\n" R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})" "\n");
}

// Nine runs, three commands in three formats. The message names only the first bad id, trimmed: "
// abc " is reported as abc, and x is not mentioned. It goes to stderr as plain text even when JSON
// is asked for.
TEST_F(AnalysisE2E, NonNumericIdsAreRefusedBeforeAnyRequest) {
  for (const char* command : {"cancel", "rm", "consume"}) {
    for (const char* format : {"table", "json", "ndjson"}) {
      auto r = env.Run({"analysis", command, "12, abc ,x", "--output", format});
      EXPECT_EQ(r.exit_code, 1) << command << " " << format;
      EXPECT_EQ(r.out, "") << command << " " << format;
      EXPECT_EQ(r.err, "Error: 任务ID必须是数字: abc\n") << command << " " << format;
    }
  }
  // Checked once after all the runs, so a request from any of them would show here.
  EXPECT_TRUE(fp.Requests().empty());
}

TEST_F(AnalysisE2E, BatchWithoutAProjectOrWithAFailedRequest) {
  // An empty project does not stop the command: the body carries an empty projectId, and the
  // header is left out rather than sent empty.
  Login("");
  fp.On("POST", kResume, Answer::Json(R"({"code":0,"msg":"ok"})"));
  auto r = env.Run({"analysis", "start", "7"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto req = fp.Requests().back();
  EXPECT_EQ(req.body, R"({"projectId":"","taskIds":"7"})");
  EXPECT_FALSE(req.HasHeader("X-Domain-Code"));

  Login("P1234");
  // A non-zero code in the answer's body fails the command with exit code 7, the same as an HTTP
  // 500 does for consume below, and the answer's msg reaches stderr.
  fp.On("POST", kCancel, Answer::Json(R"({"code":12345,"msg":"nope"})"));
  r = env.Run({"analysis", "cancel", "7"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_NE(r.err.find("nope"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

// ---------------------------------------------------------------- consume

TEST_F(AnalysisE2E, ConsumeChartsAndReturnsTheSamples) {
  fp.On("POST", CpuPath("123"), Answer::Json(R"({"code":0,"data":{"values":[[0,10],[1,20.0],[2,15,7],[3]]}})"));
  fp.On("POST", MemoryPath("123"), Answer::Json(R"({"code":0,"data":{"values":[]}})"));
  fp.ExpectEveryRuleUsed();
  auto r = env.Run({"analysis", "consume", "123", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // Samples of one or three numbers pass through unchanged, and 20.0 is written as 20. Memory's
  // empty list leaves its key out of metrics altogether.
  EXPECT_EQ(DataText(r.out), R"({"metrics":{"cpu":[[0,10],[1,20],[2,15,7],[3]]},"task_id":"123"})");
  EXPECT_EQ(Json(r.out).get("message")->as_string(), "success");
  for (const auto& req : fp.Requests()) {
    EXPECT_EQ(req.body, "");
    EXPECT_EQ(req.Header("X-Domain-Code"), "P1234");
  }

  r = env.Run({"analysis", "consume", "123"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LineCount(r.out), 17u) << r.out;
  EXPECT_TRUE(r.out.ends_with("CPU (时间→%)\n")) << r.out;
  // The first sample is the smallest: the bottom row, where the axis marks it.
  EXPECT_NE(r.out.find("\n10.00 ┼──"), std::string::npos) << r.out;
  // A series without samples draws nothing, so its caption must be missing too.
  EXPECT_EQ(r.out.find("内存"), std::string::npos);
}

// The cpu samples have no second number and so give no chart: the output begins directly with
// memory's. Its three equal values make a flat line on a single row, which with the caption comes
// to two lines.
TEST_F(AnalysisE2E, ConsumeConstantAndMissingSeries) {
  fp.On("POST", CpuPath("5"), Answer::Json(R"({"code":0,"data":{"values":[[0],[1]]}})"));
  fp.On("POST", MemoryPath("5"), Answer::Json(R"({"code":0,"data":{"values":[[0,3],[1,3],[2,3]]}})"));
  auto r = env.Run({"analysis", "consume", "5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(LineCount(r.out), 2u) << r.out;
  EXPECT_TRUE(r.out.starts_with("3.00 ┼────")) << r.out;
  EXPECT_TRUE(r.out.ends_with("内存 (时间→%)\n")) << r.out;

  fp.Reset();
  // A null data and a missing one are treated alike: both series are absent, the table prints
  // nothing at all, and JSON still succeeds with empty metrics.
  fp.On("POST", CpuPath("5"), Answer::Json(R"({"code":0,"data":null})"));
  fp.On("POST", MemoryPath("5"), Answer::Json(R"({"code":0})"));
  r = env.Run({"analysis", "consume", "5"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  r = env.Run({"analysis", "consume", "5", "--output", "json"});
  EXPECT_EQ(DataText(r.out), R"({"metrics":{},"task_id":"5"})");
}

// The cpu samples are fetched first, and a failure there ends the command before memory is asked
// for. HTTP errors exit with 7, answers that cannot be decoded with 1.
TEST_F(AnalysisE2E, ConsumeFailures) {
  struct Case {
    const char* name;
    Answer cpu;
    const char* memory;  // answered when not null
    int exit_code;
    const char* in_err;
  } cases[] = {
      {"cpu HTTP 500", Answer::Json(R"({"code":0})", 500), nullptr, 7, "business_code: 99999"},
      {"cpu undecodable", Answer::Json(R"({"code":0,"data":{"values":[[0,"x"]]}})"), nullptr, 1,
       "Error: Task log query failed: unmarshal cpu info: cannot unmarshal string"},
      {"cpu data not an object", Answer::Json(R"({"code":0,"data":[1]})"), nullptr, 1, "unmarshal cpu info: "},
      {"memory fails after cpu", Answer::Json(R"({"code":0,"data":{"values":[[0,1],[1,2]]}})"), "HTTP 500", 7,
       "business_code: 99999"},
  };
  for (const auto& c : cases) {
    fp.Reset();
    fp.On("POST", CpuPath("9"), c.cpu);
    // Only whether memory is null matters here; its text is not what gets answered.
    if (c.memory != nullptr) fp.On("POST", MemoryPath("9"), Answer::Json(R"({"code":0})", 500));
    auto r = env.Run({"analysis", "consume", "9"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    // Holds for the memory failure as well: the cpu samples already fetched are not charted when
    // the second request fails.
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(r.err.find(c.in_err), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(fp.Count("POST", MemoryPath("9")), c.memory != nullptr ? 1u : 0u) << c.name;
  }

  fp.Reset();
  fp.On("POST", CpuPath("9"), Answer::Json(R"({"code":0,"data":{"values":"x"}})"));
  auto r = env.Run({"analysis", "consume", "9", "--output", "json"});
  EXPECT_EQ(r.exit_code, 1);
  // With JSON output this failure is reported on stdout with a business code of its own, whereas a
  // refused id leaves stdout empty in every format tested.
  EXPECT_NE(r.out.find(R"("business_code": 81301)"), std::string::npos) << r.out;
}

// The validated id list goes into the path as one segment.
TEST_F(AnalysisE2E, ConsumeSendsTheIdListAsOneSegment) {
  // The rules are set with a plain comma, while the recorded targets carry it encoded as %2C. The
  // whole list makes one request to each path, cpu before memory, not one for each id.
  fp.On("POST", CpuPath("1,2"), Answer::Json(R"({"code":0})"));
  fp.On("POST", MemoryPath("1,2"), Answer::Json(R"({"code":0})"));
  auto r = env.Run({"analysis", "consume", "1,2"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(fp.Requests()[0].target, CpuPath("1%2C2"));
  EXPECT_EQ(fp.Requests()[1].target, MemoryPath("1%2C2"));
}

}  // namespace
