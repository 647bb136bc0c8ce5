// `vorn data copy` end to end: the checks before submission, the scopes, the
// request, the answer, and how failed checks are reported.
#include <gtest/gtest.h>

#include <regex>

#include "transfer_rig.h"

namespace {

using datatest::Json;
using transfertest::Answer;
using transfertest::Dir;
using transfertest::File;
using transfertest::Lines;
using transfertest::Rig;
using transfertest::W;

// Runs the copy command against scripted answers and checks both what it printed and which
// requests it sent. A test first registers the target and source records, the file count and the
// answer to the submission, then runs the command, then reads back the recorded requests. The
// order under test is local checks, target look-up, source look-ups, file count, submission, and a
// failure at one step must keep the submission from being sent. Cases build their own rig, so
// answers and recorded requests do not mix.
constexpr const char* kCopy = transfer::kCopyPath;
// The zone of another project is asked for here, and only when the command line does not give it.
constexpr const char* kDetail = "/api/project/vornProject/getDetailByCode";

// The common case: /Files/RawData/a.txt into /Files/Backup.
void Standard(Rig& rig, const std::string& answer = R"({"code":0,"data":{"taskId":"T1","totalCount":5}})") {
  rig.Object("/Files/Backup", Dir("d9", "Backup"));
  rig.Object("/Files/RawData/a.txt", File("f1", "a.txt"));
  // The count differs on purpose from the totalCount of 5 in the default answer, so a test can
  // tell which of the two was shown.
  rig.Count(3);
  rig.fp.On("POST", kCopy, Answer::Json(answer));
}

TEST(DataCopy, OneFileWithinTheProject) {
  Rig rig;
  Standard(rig);
  rig.fp.ExpectEveryRuleUsed();
  // The target is given with a trailing slash: the output repeats it as typed, while the look-up
  // searches for "Backup" under /Files.
  auto r = rig.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup/"});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "文件复制任务已提交");
  // total_count is 5, taken from the submission's answer, and not the 3 that was counted before.
  // No target_zone appears, because the copy stays within the project.
  EXPECT_EQ(W(env.get("data")),
            R"({"auto_renamed":false,"copy_scope":"project_inner","operation_record_hint":"file copy task submitted; )"
            R"(check progress under Data Management \u003e Operation Records","path":"/Files/RawData/a.txt",)"
            R"("status":"running","target":"/Files/Backup/","target_project":"CURRENT_PROJECT","task_id":"T1",)"
            R"("total_count":5})");

  auto reqs = rig.fp.Requests();
  // Exactly four requests, in this order: target look-up, source look-up, count, submission. The
  // indexes below rely on it.
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_NE(reqs[0].body.find(R"("menuPath":"/Files","searchName":"Backup")"), std::string::npos) << reqs[0].body;
  EXPECT_NE(reqs[1].body.find(R"("searchName":"a.txt")"), std::string::npos);
  EXPECT_EQ(reqs[2].body,
            R"({"interfaceType":"count","projectId":"P1","srcFilePathList":["/Files/RawData/a.txt"],"zone":"bj"})");
  EXPECT_EQ(reqs[3].path, kCopy);
  // A file is named by sourceFileId and leaves sourceMetadataId empty. virtualPath is the source's
  // parent folder without the leading slash, so /Files/RawData/a.txt gives Files/RawData, whereas
  // the count request carries the full path.
  EXPECT_EQ(reqs[3].body,
            R"([{"name":"a.txt","parentId":"p-f1","sourceFileId":"f1","sourceMetadataId":"","sourceZone":"bj",)"
            R"("srcProjectId":"P1","targetMenuId":"d9","targetProjectId":"P1","targetZone":"bj",)"
            R"("virtualPath":"Files/RawData"}])");
  EXPECT_EQ(reqs[3].Header("X-Domain-Code"), "P1");
  EXPECT_EQ(reqs[3].Header("X-Zone"), "bj");
}

TEST(DataCopy, Scopes) {
  // The scope depends on the project first and the zone second. With the current project P1 in bj,
  // P2 in bj is cross_project and P3 in sh is cross_region. A target zone without another project
  // stays project_inner, even when it is sh, and so does P1 named explicitly.
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    const char* project_zone;  // zone of the project detail; nullptr: not asked
    const char* scope;
    const char* message;
    const char* target_project;  // shown and sent (targetProjectId)
    const char* zone;            // the target's zone (look-up header, rows' targetZone)
  } cases[] = {
      {"another project, same zone", {"--target-project", "P2"}, "bj", "cross_project", "跨项目文件复制任务已提交",
       "P2", "bj"},
      {"another project, other zone", {"--target-project", "P3"}, "sh", "cross_region", "跨片区文件复制任务已提交",
       "P3", "sh"},
      {"given zone of another project", {"--target-project", "P3", "--target-zone", "gz"}, nullptr, "cross_region",
       "跨片区文件复制任务已提交", "P3", "gz"},
      {"zone alone", {"--target-zone", "sh"}, nullptr, "project_inner", "文件复制任务已提交", "CURRENT_PROJECT", "sh"},
      {"the current project named", {"--target-project", "P1"}, nullptr, "project_inner", "文件复制任务已提交", "P1",
       "bj"},
  };
  for (const auto& c : cases) {
    Rig rig;
    Standard(rig);
    // The detail answer exists only for rows that need it. The count at the end of the loop
    // confirms that a given --target-zone, or the absence of another project, saves that request.
    if (c.project_zone) {
      rig.fp.On("GET", kDetail, Answer::Json(std::string(R"({"code":0,"data":{"zone":")") + c.project_zone + "\"}}"));
    }
    std::vector<std::string> args = {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = rig.Run("copy", args);
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err << r.out;
    auto env = Json(r.out);
    const jsonv::Value* data = env.get("data");
    EXPECT_EQ(env.get("message")->as_string(), c.message) << c.name;
    EXPECT_EQ(data->get("copy_scope")->as_string(), c.scope) << c.name;
    EXPECT_EQ(data->get("target_project")->as_string(), c.target_project) << c.name;
    const bool cross_region = std::string(c.scope) == "cross_region";
    // The zone is shown for cross_region alone. The comparison is on JSON text, so sh is expected
    // with its quotes, and "<absent>" stands for a missing member.
    EXPECT_EQ(W(data->get("target_zone")), cross_region ? "\"" + std::string(c.zone) + "\"" : "<absent>") << c.name;

    // CURRENT_PROJECT is only a display word used when no project was named; requests carry the
    // real id, P1.
    const std::string sent_project = std::string(c.target_project) == "CURRENT_PROJECT" ? "P1" : c.target_project;
    auto lookups = rig.fp.Requests(datatest::kMetaQuery);
    ASSERT_EQ(lookups.size(), 2u) << c.name;
    // The target is looked up first, with the headers of its own project and zone, so that the
    // folder is searched where it lives.
    EXPECT_EQ(lookups[0].Header("X-Domain-Code"), sent_project) << c.name;
    EXPECT_EQ(lookups[0].Header("X-Zone"), c.zone) << c.name;
    EXPECT_EQ(lookups[1].Header("X-Zone"), "bj") << c.name;  // sources stay in the current project
    auto submits = rig.fp.Requests(kCopy);
    ASSERT_EQ(submits.size(), 1u);
    auto rows = Json(submits[0].body);
    EXPECT_EQ(rows.as_array()[0].get("targetProjectId")->as_string(), sent_project) << c.name;
    EXPECT_EQ(rows.as_array()[0].get("targetZone")->as_string(), c.zone) << c.name;
    EXPECT_EQ(rows.as_array()[0].get("sourceZone")->as_string(), "bj") << c.name;
    // The submission itself goes out under the current project and zone even for a target
    // elsewhere; the target's project and zone travel in the rows.
    EXPECT_EQ(submits[0].Header("X-Domain-Code"), "P1") << c.name;
    EXPECT_EQ(submits[0].Header("X-Zone"), "bj") << c.name;
    EXPECT_EQ(rig.fp.Count("GET", kDetail), c.project_zone ? 1u : 0u) << c.name;
  }
}

TEST(DataCopy, CrossRegionSwitchedOff) {
  // The switch accepts several spellings of off, whatever the case: "Off" here and "off" further
  // down both work.
  for (const char* value : {"Off", "false", "0"}) {
    Rig rig;
    rig.env.SetEnv("VORN_CROSS_REGION_COPY_ENABLED", value);
    // The zone sh differs from bj, which makes this cross_region. Because the zone is given, no
    // project detail is needed to find that out, and the refusal comes before any request.
    auto r = rig.Run("copy", {"-p", "/Files/a.txt", "-t", "/Files/B", "--target-project", "P3", "--target-zone", "sh"});
    EXPECT_EQ(r.exit_code, 7) << value;
    EXPECT_EQ(Json(r.out).get("error")->get("detail")->get("business_code")->number(), 10610) << value;
    EXPECT_TRUE(rig.fp.Requests().empty()) << value;
  }
  // Same zone: the switch is not consulted.
  Rig rig;
  rig.env.SetEnv("VORN_CROSS_REGION_COPY_ENABLED", "off");
  Standard(rig);
  auto r = rig.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup", "--target-project", "P2",
                            "--target-zone", "bj"});
  EXPECT_EQ(r.exit_code, 0) << r.err << r.out;
}

// One source: each failed check is the command's error, with nothing submitted.
TEST(DataCopy, SingleSourceFailures) {
  // The target is checked before the source. Rows that fail on the target therefore mark the
  // source with "-" and register no record for it.
  struct Case {
    const char* name;
    std::string target;
    std::string target_record;  // "": missing
    std::string source_record;  // "": missing; "-": not looked up
    int code;
    int exit;
  } cases[] = {
      {"source missing", "/Files/Backup", Dir("d9", "Backup"), "", 10602, 5},
      {"source unreadable", "/Files/Backup", Dir("d9", "Backup"), File("f1", "a.txt", R"(,"canRead":"0")"), 10603, 4},
      {"system folder", "/Files/Backup", Dir("d9", "Backup"), Dir("s1", "Sys", R"(,"systemType":"1")"), 10612, 2},
      {"target is a file", "/Files/Backup", File("f9", "Backup"), "-", 10613, 5},
      {"target missing", "/Files/Backup", "", "-", 10613, 5},
      {"target not writable", "/Files/Backup", Dir("d9", "Backup", R"(,"writeAuth":"false")"), "-", 10605, 4},
      {"target not writable (operateAuth)", "/Files/Backup", Dir("d9", "Backup", R"(,"operateAuth":"0")"), "-", 10605,
       4},
  };
  for (const auto& c : cases) {
    Rig rig;
    // An empty record means the object does not exist. A target that is a file gives the same
    // code, 10613, as a missing one.
    rig.Object("/Files/Backup", c.target_record);
    if (c.source_record != "-") rig.Object("/Files/RawData/a.txt", c.source_record);
    auto r = rig.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", c.target});
    // The exit code groups the failures: 5 for something missing or of the wrong kind, 4 for
    // missing permission, 2 for a system folder.
    EXPECT_EQ(r.exit_code, c.exit) << c.name << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.name;
    // The error data repeats just the request. The target project is shown by its display word,
    // and no copy scope is reported.
    EXPECT_EQ(W(env.get("data")),
              R"({"path":"/Files/RawData/a.txt","target":")" + c.target + R"(","target_project":"CURRENT_PROJECT"})")
        << c.name;
    EXPECT_EQ(rig.fp.Requests(data::kRemoveDirectoryPath).size(), 0u) << c.name;
    // A failed check must change nothing on the server, so neither a removal nor a copy may have
    // been sent.
    EXPECT_EQ(rig.fp.Requests(kCopy).size(), 0u) << c.name;
  }
}

TEST(DataCopy, RefusedBeforeAnyRequest) {
  // The rows cover what can be refused from the arguments alone. A missing -t is treated as an
  // empty target and fails the same /Files check as "Files/x". The path ",," splits into nothing
  // and counts as no path at all. A JSON path array is rejected with a pointer to row[].file_path.
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* details;
  } cases[] = {
      {{"-p", "/Files/a.txt", "-t", "Files/x"}, 10604, R"({"error":"target must start with /Files","target":"Files/x"})"},
      {{"-p", "/Files/a.txt"}, 10604, R"({"error":"target must start with /Files","target":""})"},
      {{"-p", ",,", "-t", "/Files/x"}, 2, nullptr},
      {{"--json", R"({"path":["/Files/a"],"target":"/Files/x"})"}, 10611,
       R"({"error":"不支持 path 数组入参，请改用 row[].file_path"})"},
  };
  for (const auto& c : cases) {
    Rig rig;
    auto r = rig.Run("copy", c.args);
    // The exact exit code is left open here; the business code tells the refusals apart.
    EXPECT_NE(r.exit_code, 0);
    auto env = Json(r.out);
    // The second argument labels the failure, so each row needs at least two arguments.
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.args[1];
    if (c.details) {
      EXPECT_EQ(W(env.get("data")), c.details);
    }
    EXPECT_TRUE(rig.fp.Requests().empty()) << c.args[1];
  }
}

TEST(DataCopy, CountCapAndSubmissionFailures) {
  // The cap is inclusive: 10000 files are submitted, 10001 are refused with 10607 before
  // submission. A count that is refused or is not a number also stops the copy, because the cap
  // could not be checked.
  struct Case {
    const char* name;
    std::string count;         // the count answer
    Answer submit;             // the submission's answer
    int code;                  // 0: submitted
    const char* error;         // the `error` detail
    size_t submissions;
  } cases[] = {
      {"at the cap", R"({"code":0,"data":{"data":10000}})", Answer::Json(R"({"code":0,"data":{"taskId":"T"}})"), 0,
       nullptr, 1},
      {"above the cap", R"({"code":0,"data":{"data":10001}})", Answer::Json("{}"), 10607,
       "file count 10001 exceeds limit 10000", 0},
      {"count refused", R"({"code":500,"msg":"busy"})", Answer::Json("{}"), 10608, nullptr, 0},
      {"count unreadable", R"({"code":0,"data":{"data":"many"}})", Answer::Json("{}"), 10608,
       "file count not readable from the answer", 0},
      {"submission HTTP 500", R"({"code":0,"data":{"data":1}})", Answer::Json(R"({"code":500,"msg":"down"})", 500), 10608,
       nullptr, 1},
      {"submission refused", R"({"code":0,"data":{"data":1}})", Answer::Code(5099, "nope"), 10608, nullptr, 1},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Object("/Files/Backup", Dir("d9", "Backup"));
    rig.Object("/Files/RawData/a.txt", File("f1", "a.txt"));
    rig.Count(c.count);
    // The submission gets an answer even in rows that expect none, so an unwanted one would be
    // recorded and show up in the final count.
    rig.fp.On("POST", kCopy, c.submit);
    auto r = rig.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup"});
    auto env = Json(r.out);
    if (c.code == 0) {
      EXPECT_EQ(r.exit_code, 0) << c.name << r.out;
      // The answer holds only a task id, so the total falls back to the counted 10000.
      EXPECT_EQ(env.get("data")->get("total_count")->number(), 10000) << c.name;
    } else {
      // Going over the cap is an input error with exit code 2; a count or submission that went
      // wrong exits with 7.
      EXPECT_EQ(r.exit_code, c.code == 10607 ? 2 : 7) << c.name;
      EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.name;
      // Where the row has no error text, the message is not compared and the business code alone
      // decides.
      if (c.error) {
        EXPECT_EQ(env.get("data")->get("error")->as_string(), c.error) << c.name;
      }
    }
    EXPECT_EQ(rig.fp.Requests(kCopy).size(), c.submissions) << c.name;  // never sent twice
  }
}

TEST(DataCopy, Answers) {
  // The rows vary how much the submission's answer tells. Without a taskId an id is made up, and
  // without a total the counted 3 is used; total_count is accepted as well as totalCount, so 9
  // wins over 3. The text "1" means renamed and "yes" does not. The id 2085665045460115458 lies
  // above 2^53, so passing it through a double would change its digits.
  struct Case {
    const char* answer;
    const char* task_id;  // nullptr: file-copy- and 14 digits
    int total;
    bool auto_renamed;
    const char* renamed_items;
    bool task_flag;  // the task record's own flag
  } cases[] = {
      {R"({"code":0,"data":"accepted"})", nullptr, 3, false, "<absent>", false},
      {R"({"code":0})", nullptr, 3, false, "<absent>", false},
      {R"({"code":0,"data":{"taskId":"T","autoRenamed":"1"}})", "T", 3, true, "<absent>", true},
      {R"({"code":0,"data":{"taskId":"T","autoRenamed":"yes"}})", "T", 3, false, "<absent>", false},
      {R"({"code":0,"data":{"taskId":"T","renamedItems":[{"name":"a(1).txt"}]}})", "T", 3, true,
       R"([{"name":"a(1).txt"}])", false},
      {R"({"code":0,"data":{"taskId":2085665045460115458,"total_count":9}})", "2085665045460115458", 9, false,
       "<absent>", false},
  };
  for (const auto& c : cases) {
    Rig rig;
    Standard(rig, c.answer);
    auto r = rig.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup"}, "ndjson");
    ASSERT_EQ(r.exit_code, 0) << c.answer << r.err;
    auto lines = Lines(r.out);
    // One source gives three lines: its check, the task, and the closing summary. The task is
    // therefore lines[1].
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const jsonv::Value* task = lines[1].get("data");
    ASSERT_TRUE(task && task->get("id") && task->get("details")) << r.out;
    const std::string id = task->get("id")->as_string();
    if (c.task_id) {
      EXPECT_EQ(id, c.task_id);
    } else {
      // A made-up id differs from run to run, so only its shape can be checked.
      EXPECT_TRUE(std::regex_match(id, std::regex("file-copy-[0-9]{14}"))) << id;
    }
    EXPECT_EQ(task->get("details")->get("total_count")->number(), c.total) << c.answer;
    // The task record repeats the answer's own flag. The JSON output below also counts a list of
    // renamed items, so the a(1).txt row gives false here and true there.
    EXPECT_EQ(task->get("details")->get("auto_renamed")->as_bool(), c.task_flag) << c.answer;

    // The same answer is played to a second rig, because the two output formats derive the renamed
    // flag differently.
    Rig again;
    Standard(again, c.answer);
    auto j = again.Run("copy", {"-p", "/Files/RawData/a.txt", "-t", "/Files/Backup"});
    // The document is kept in a variable because data points into it.
    const jsonv::Value env = Json(j.out);
    const jsonv::Value* data = env.get("data");
    ASSERT_TRUE(data && data->get("auto_renamed")) << j.out;
    EXPECT_EQ(data->get("auto_renamed")->as_bool(), c.auto_renamed) << c.answer;
    EXPECT_EQ(W(data->get("renamed_items")), c.renamed_items) << c.answer;
    if (c.task_id) {
      EXPECT_EQ(data->get("task_id")->as_string(), c.task_id);
    }
  }
}

TEST(DataCopy, TwoSourcesNdjson) {
  Rig rig;
  rig.Object("/Files/Backup", Dir("d9", "Backup"));
  rig.Object("/Files/RawData/a.txt", File("f1", "a.txt"));
  rig.Object("/Files/raw", Dir("d2", "raw"));
  rig.Count(12);
  rig.fp.On("POST", kCopy, Answer::Json(R"({"code":0,"data":{"taskId":"T2"}})"));
  // Both sources are normalized: RawData/a.txt gains the /Files/ prefix and /Files/raw/ loses its
  // trailing slash, as the check lines below show.
  auto r = rig.Run("copy", {"-p", "RawData/a.txt,/Files/raw/", "-t", "/Files/Backup"}, "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = Lines(r.out);
  // Two checks, one task for both sources, and the summary.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(W(lines[0].get("data")),
            R"({"details":{"stage":"object_validation"},"path":"/Files/RawData/a.txt","status":"check_passed"})");
  EXPECT_EQ(W(lines[1].get("data")),
            R"({"details":{"stage":"object_validation"},"path":"/Files/raw","status":"check_passed"})");
  // total_count is the counted 12, since the answer gave no total. It counts files, whereas the
  // summary's total of 2 counts the sources named on the command line.
  EXPECT_EQ(W(lines[2].get("data")),
            R"({"details":{"auto_renamed":false,"copy_scope":"project_inner","stage":"task_submitted",)"
            R"("target":"/Files/Backup","target_project":"CURRENT_PROJECT","total_count":12},"id":"T2",)"
            R"("status":"running"})");
  // Two sources make this a batch, which has its own message; a single source within the project
  // gets the shorter one.
  EXPECT_EQ(lines[0].get("message")->as_string(), "批量文件复制任务已提交");
  EXPECT_EQ(W(lines[3]), R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");
  auto rows = Json(rig.fp.Requests(kCopy).at(0).body);
  ASSERT_EQ(rows.as_array().size(), 2u);
  // The folder is identified by sourceMetadataId, the field that is empty for a file.
  EXPECT_EQ(rows.as_array()[1].get("sourceMetadataId")->as_string(), "d2");
  EXPECT_EQ(rows.as_array()[1].get("name")->as_string(), "raw");
}

TEST(DataCopy, BatchValidationFailed) {
  // The middle of three sources is missing, so the blocks below can show that checking goes on
  // after a failure: c.txt is still looked up and counted as passed. The same records serve all
  // three output formats.
  auto setup = [](Rig& rig) {
    rig.Object("/Files/Backup", Dir("d9", "Backup"));
    rig.Object("/Files/RawData/a.txt", File("f1", "a.txt"));
    rig.Missing("/Files/RawData/b.txt");
    rig.Object("/Files/RawData/c.txt", File("f3", "c.txt"));
  };
  const std::vector<std::string> args = {"-p", "/Files/RawData/a.txt,/Files/RawData/b.txt,/Files/RawData/c.txt", "-t",
                                         "/Files/Backup"};
  {
    Rig rig;
    setup(rig);
    auto r = rig.Run("copy", args);
    // The process itself exits with 0 although the batch failed; the failure is told by exit_code
    // and error inside the envelope. Scripts that look only at the process status would miss it.
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("exit_code")->number(), 2);
    EXPECT_EQ(env.get("message")->as_string(), "failed to submit batch file copy task");
    // 10601 is the failure of the batch as a whole; the reason for the single source, 10602,
    // stands in failed_items.
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 10601);
    EXPECT_EQ(env.get("error")->get("detail")->get("message")->as_string(), "Copy batch submission failed");
    const jsonv::Value* data = env.get("data");
    // The expected hint is taken from the code table, so rewording it there does not break this
    // test, while the message is fixed here.
    EXPECT_EQ(W(data->get("failed_items")),
              R"([{"business_code":10602,"hint":")" + codes::FindByCliCode(10602)->hint_zh +
                  R"(","message":"复制源不存在","path":"/Files/RawData/b.txt"}])");
    // Counted over the sources: a.txt and c.txt passed and b.txt failed, 2 + 1 = 3.
    EXPECT_EQ(data->get("passed_count")->number(), 2);
    EXPECT_EQ(data->get("failed_count")->number(), 1);
    EXPECT_EQ(data->get("total_count")->number(), 3);
    EXPECT_EQ(data->get("status")->as_string(), "validation_failed");
    EXPECT_EQ(data->get("copy_scope")->as_string(), "project_inner");
    EXPECT_EQ(data->get("target_project")->as_string(), "CURRENT_PROJECT");
    EXPECT_EQ(rig.fp.Requests(data::kRemoveDirectoryPath).size(), 0u);
    // The batch is all or nothing: the two sources that passed are not submitted on their own.
    EXPECT_EQ(rig.fp.Requests(kCopy).size(), 0u);
  }
  {
    Rig rig;
    setup(rig);
    auto r = rig.Run("copy", args, "ndjson");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // Ids follow the order of the sources, starting at 1. The first line also carries the error of
    // the whole batch, although its own source, a.txt, exists.
    EXPECT_EQ(lines[0].get("data")->get("id")->as_string(), "item-1");
    EXPECT_EQ(lines[0].get("exit_code")->number(), 2);
    EXPECT_EQ(lines[0].get("error")->get("detail")->get("business_code")->number(), 10601);
    EXPECT_EQ(W(lines[1].get("data")), R"({"details":{"stage":"object_validation"},"id":"item-2",)"
                                       R"("path":"/Files/RawData/b.txt","status":"failed","target":"/Files/Backup"})");
    // The failed line has the exit code and business code that a single missing source gets, 5 and
    // 10602, not those of the batch.
    EXPECT_EQ(lines[1].get("exit_code")->number(), 5);
    EXPECT_EQ(lines[1].get("message")->as_string(), "复制源不存在");
    EXPECT_EQ(lines[1].get("error")->get("detail")->get("business_code")->number(), 10602);
    EXPECT_EQ(lines[2].get("data")->get("status")->as_string(), "check_passed");
    EXPECT_EQ(W(lines[3]), R"({"status":"end","summary":{"failed":1,"success":2,"total":3}})");
  }
  {
    Rig rig;
    setup(rig);
    auto r = rig.Run("copy", args, "table");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("|Business Code |"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("10601"), std::string::npos) << r.out;
    // The position of the heading is kept so that the next two searches start there: the path and
    // the reason must appear in the list of failed items, not merely somewhere in the output.
    const size_t items = r.out.find("\nFailed Items:\n");
    ASSERT_NE(items, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("/Files/RawData/b.txt", items), std::string::npos);
    EXPECT_NE(r.out.find("复制源不存在", items), std::string::npos);
  }
}

TEST(DataCopy, BatchWithFailedTarget) {
  Rig rig;
  // This is a third way for a record to deny writing, next to writeAuth "false" and operateAuth
  // "0" in the single-source test.
  rig.Object("/Files/Backup", Dir("d9", "Backup", R"(,"canWrite":"no")"));
  auto r = rig.Run("copy", {"-p", "/Files/a.txt,/Files/b.txt", "-t", "/Files/Backup/"}, "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  EXPECT_EQ(lines[0].get("data")->get("status")->as_string(), "check_passed");
  EXPECT_EQ(lines[1].get("data")->get("status")->as_string(), "check_passed");
  // The single failure is the target's, while total counts the sources. Success and failed
  // therefore need not add up to total: here 0 + 1 against 2.
  EXPECT_EQ(W(lines[2]), R"({"status":"end","summary":{"failed":1,"success":0,"total":2}})");
  // The only request is the target look-up; its failure ends the run before the sources, the count
  // and the submission.
  EXPECT_EQ(rig.fp.Requests().size(), 1u);  // no source looked up

  Rig json;
  json.Object("/Files/Backup", Dir("d9", "Backup", R"(,"canWrite":"no")"));
  auto j = json.Run("copy", {"-p", "/Files/a.txt,/Files/b.txt", "-t", "/Files/Backup/"});
  const jsonv::Value env = Json(j.out);
  const jsonv::Value* data = env.get("data");
  ASSERT_NE(data, nullptr) << j.out;
  // With a failed target, failed_items lists the target itself, spelled as typed with its trailing
  // slash, and not the two sources.
  EXPECT_EQ(data->get("failed_items")->as_array()[0].get("path")->as_string(), "/Files/Backup/");
  EXPECT_EQ(data->get("failed_items")->as_array()[0].get("business_code")->number(), 10605);
  // Sources that were never looked up do not count as passed.
  EXPECT_EQ(data->get("passed_count")->number(), 0);
}

}  // namespace
