// `vorn data move` end to end: the move-into-itself and system-folder checks,
// the request object, English messages and "validated" records.
#include <gtest/gtest.h>

#include "transfer_rig.h"

namespace {

using datatest::Json;
using transfertest::Answer;
using transfertest::Dir;
using transfertest::File;
using transfertest::Lines;
using transfertest::Rig;
using transfertest::W;

// Runs the move command against a fake platform and checks what it prints and what it sends. A
// test first registers records for the target and the sources, then the count and move answers if
// the run is meant to get that far, and only then runs the command. The expectations read the JSON
// envelope, the ndjson lines or the error text, and compare them with the requests recorded at the
// move path. Refusals are told apart by exit code and business code.
constexpr const char* kMove = transfer::kMovePath;

// The comparison has to respect whole path segments: /Files/a/b lies below /Files/a, while
// /Files/ab only shares its first letters and is accepted.
TEST(DataMove, FolderIntoItselfOrBelow) {
  struct Case {
    const char* source;
    const char* source_record;
    const char* target;
    bool refused;
  } cases[] = {
      {"/Files/a", "dir", "/Files/a", true},
      {"/Files/a", "dir", "/Files/a/", true},
      {"/Files/a", "dir", "/Files/a/b", true},
      {"/Files/a", "dir", "/Files/ab", false},
      {"/Files/a", "file", "/Files/a/b", false},  // files are never refused by it
  };
  for (const auto& c : cases) {
    Rig rig;
    const std::string target = transfer::CutTrailingSlash(c.target);
    // For the targets /Files/a and /Files/a/ this is the same path as the source, so two records
    // are registered under one key.
    rig.Object(target, Dir("t1", "t"));
    rig.Object(c.source, std::string(c.source_record) == "dir" ? Dir("d1", "a") : File("f1", "a"));
    // A refused move must end before the count, so neither answer is prepared for it.
    if (!c.refused) {
      rig.Count(1);
      rig.fp.On("POST", kMove, Answer::Json(R"({"code":0,"data":{"taskId":"M1"}})"));
    }
    auto r = rig.Run("move", {"-p", c.source, "-t", c.target});
    auto env = Json(r.out);
    if (c.refused) {
      EXPECT_EQ(r.exit_code, 2) << c.target;
      EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 10712) << c.target;
      // The target is echoed as it was typed: /Files/a/ keeps its slash here although the check
      // works without it.
      EXPECT_EQ(W(env.get("data")), std::string(R"({"path":"/Files/a","target":")") + c.target + "\"}");
      EXPECT_EQ(rig.fp.Requests(kMove).size(), 0u);
    } else {
      EXPECT_EQ(r.exit_code, 0) << c.target << r.out;
      EXPECT_EQ(env.get("message")->as_string(), "file move task submitted");
    }
  }
}

TEST(DataMove, RequestObjectAndBatchResult) {
  Rig rig;
  rig.Object("/Files/Backup", Dir("t9", "Backup"));
  // The body has a single parentId for the whole batch. The expected mp1 is the first item's
  // metadataParentId, used because its parentId is empty; the second item's p2 is not sent.
  rig.Object("/Files/RawData/a.txt", File("f1", "a.txt", R"(,"parentId":"","metadataParentId":"mp1")"));
  // A systemType of "0" does not bar the move and is passed on in the attributes, unlike the "1"
  // in SystemFolders.
  rig.Object("/Files/other/raw", Dir("d2", "raw", R"(,"parentId":"p2","systemType":"0")"));
  // The 7 comes back as total_count, which therefore is the platform's count and not the two paths
  // given.
  rig.Count(7);
  rig.fp.On("POST", kMove, Answer::Json(R"({"code":0,"data":{"task_id":"M2","autoRenamed":true}})"));
  rig.fp.ExpectEveryRuleUsed();
  auto r = rig.Run("move", {"-p", "/Files/RawData/a.txt,/Files/other/raw", "-t", "/Files/Backup/"});
  ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
  auto reqs = rig.fp.Requests(kMove);
  ASSERT_EQ(reqs.size(), 1u);
  // targetFolderPath goes out without the trailing slash that was typed, while the printed target
  // below keeps it.
  EXPECT_EQ(reqs[0].body,
            R"({"attributes":[{"dataType":0,"fileName":"a.txt","id":"f1","menuPath":"/Files/RawData"},)"
            R"({"dataType":1,"fileName":"raw","id":"d2","menuPath":"/Files/raw","systemType":"0"}],)"
            R"("parentId":"mp1","projectId":"P1","targetFolderId":"t9","targetFolderPath":"/Files/Backup"})");
  EXPECT_EQ(reqs[0].Header("X-Domain-Code"), "P1");
  EXPECT_EQ(reqs[0].Header("X-Zone"), "bj");
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "batch file move task submitted");
  EXPECT_EQ(W(env.get("data")),
            R"({"auto_renamed":true,"items":[{"path":"/Files/RawData/a.txt","status":"validated"},)"
            R"({"path":"/Files/other/raw","status":"validated"}],"operation_record_hint":"file move task submitted; )"
            R"(check progress under Data Management \u003e Operation Records","status":"running",)"
            R"("target":"/Files/Backup/","task_id":"M2","total_count":7})");
}

TEST(DataMove, NdjsonRecords) {
  Rig rig;
  rig.Object("/Files/Backup", Dir("t9", "Backup"));
  rig.Object("/Files/a.txt", File("f1", "a.txt"));
  rig.Object("/Files/b.txt", File("f2", "b.txt"));
  rig.Count(2);
  // With null data there is no task id to show, so the task line must carry a made-up one
  // beginning with file-move-.
  rig.fp.On("POST", kMove, Answer::Json(R"({"code":0,"data":null})"));
  auto r = rig.Run("move", {"-p", "a.txt,b.txt", "-t", "/Files/Backup"}, "ndjson");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto lines = Lines(r.out);
  // Two sources give two validated lines, then come the task line and the end line.
  ASSERT_EQ(lines.size(), 4u) << r.out;
  EXPECT_EQ(W(lines[0].get("data")),
            R"({"details":{"stage":"object_validation"},"path":"/Files/a.txt","status":"validated"})");
  EXPECT_EQ(lines[1].get("data")->get("status")->as_string(), "validated");
  const jsonv::Value* task = lines[2].get("data");
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->get("id")->as_string().starts_with("file-move-")) << r.out;
  EXPECT_EQ(W(task->get("details")), R"({"stage":"task_submitted","target":"/Files/Backup","total_count":2})");
  // The summary counts the two sources; the task line is not counted as a third success.
  EXPECT_EQ(W(lines[3]), R"({"status":"end","summary":{"failed":0,"success":2,"total":2}})");
}

TEST(DataMove, SystemFolders) {
  {
    Rig rig;
    rig.Object("/Files/Backup", Dir("t9", "Backup"));
    rig.Object("/Files/Sys", Dir("s1", "Sys", R"(,"systemType":"1")"));
    auto r = rig.Run("move", {"-p", "/Files/Sys", "-t", "/Files/Backup"}, "table");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "Error: Move batch submission failed\nbusiness_code: 10701\nhint: " +
                         codes::FindByCliCode(10701)->hint_en + "\n");
  }
  Rig rig;
  rig.Object("/Files/Backup", Dir("t9", "Backup"));
  rig.Object("/Files/Sys", Dir("s1", "Sys", R"(,"systemType":"1")"));
  rig.Missing("/Files/gone");
  rig.Object("/Files/ok.txt", File("f1", "ok.txt"));
  auto r = rig.Run("move", {"-p", "/Files/Sys,/Files/gone,/Files/ok.txt", "-t", "/Files/Backup"});
  // When sources of a batch are refused, the process still exits with 0 and the failure stands in
  // the envelope's exit_code. The single system folder above exits with 2 instead.
  ASSERT_EQ(r.exit_code, 0) << r.err;
  auto env = Json(r.out);
  EXPECT_EQ(env.get("message")->as_string(), "failed to submit batch file move task");
  EXPECT_EQ(env.get("exit_code")->number(), 2);
  EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), 10701);
  const jsonv::Value* data = env.get("data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(W(data->get("copy_scope")), "<absent>");
  EXPECT_EQ(W(data->get("target_project")), "<absent>");
  const auto& items = data->get("failed_items")->as_array();
  // Sources are all checked before the run gives up: of three, the system folder and the missing
  // one fail, which leaves a passed_count of 1.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].get("business_code")->number(), 10701);
  EXPECT_EQ(items[0].get("message")->as_string(), "移动提交批次失败");
  EXPECT_EQ(items[1].get("business_code")->number(), 10702);
  EXPECT_EQ(data->get("passed_count")->number(), 1);
  EXPECT_EQ(rig.fp.Requests(data::kRemoveDirectoryPath).size(), 0u);
}

TEST(DataMove, Failures) {
  struct Case {
    const char* name;
    std::string target_record;
    std::string count;  // "": not asked
    Answer submit;
    int code;
    int exit;
  } cases[] = {
      {"target missing", "", "", Answer::Code(0), 10706, 5},
      {"target a file", File("f9", "Backup"), "", Answer::Code(0), 10706, 5},
      {"target not writable", Dir("t9", "Backup", R"(,"canWrite":"N")"), "", Answer::Code(0), 10705, 4},
      {"above the cap", Dir("t9", "Backup"), R"({"code":0,"data":{"data":"10001"}})", Answer::Code(0), 10707, 2},
      {"count failed", Dir("t9", "Backup"), R"({"code":0,"data":{}})", Answer::Code(0), 10708, 7},
      {"submission failed", Dir("t9", "Backup"), R"({"code":0,"data":{"data":1}})",
       Answer::Json(R"({"code":1,"msg":"x"})", 502), 10708, 7},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.Object("/Files/Backup", c.target_record);
    // An empty count marks the cases that must end at the target check, so the source record and
    // the later answers are left out.
    if (!c.count.empty()) {
      rig.Object("/Files/a.txt", File("f1", "a.txt"));
      // The count may be text or a number: "10001" is read and is above the cap, 1 goes on to the
      // submission, and an answer without the inner data field is a failure with code 10708.
      rig.Count(c.count);
      rig.fp.On("POST", kMove, c.submit);
    }
    auto r = rig.Run("move", {"-p", "/Files/a.txt", "-t", "/Files/Backup"});
    EXPECT_EQ(r.exit_code, c.exit) << c.name << r.out;
    auto env = Json(r.out);
    EXPECT_EQ(env.get("error")->get("detail")->get("business_code")->number(), c.code) << c.name;
    // Holds the 502 case to one submission, since repeating a move request could start a second
    // task.
    EXPECT_LE(rig.fp.Requests(kMove).size(), 1u);
  }
  Rig rig;
  // The root is matched by case, so /files/x is refused before anything is sent.
  auto r = rig.Run("move", {"-p", "/Files/a.txt", "-t", "/files/x"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(Json(r.out).get("error")->get("detail")->get("business_code")->number(), 10704);
  EXPECT_TRUE(rig.fp.Requests().empty());
}

}  // namespace
