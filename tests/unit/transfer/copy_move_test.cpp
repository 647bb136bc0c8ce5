// The pieces of copy and move that need no platform: the move-into-itself
// test, request rows and bodies, the reading of the task answer and the
// error of a single source.
#include "transfer/copy_move.h"

#include <gtest/gtest.h>

#include <regex>

#include "jsonv/json.h"
#include "transfer/copy_move_task.h"
#include "transfer/task_answer.h"

namespace {

// Builds a record from JSON text, so the tables can leave fields out or give them another type
// just as an answer might. The checks are EXPECT because the ASSERT macros return without a value
// and cannot be used in a function that returns one; both print the text to point at the failing
// row.
data::MetaQueryRecord Record(const std::string& json) {
  data::MetaQueryRecord rec;
  auto v = jsonv::Parse(json);
  EXPECT_TRUE(v) << json;
  EXPECT_TRUE(data::FromJSON(*v, rec)) << json;
  return rec;
}

// A trailing "/" on either side makes no difference, and the match has to end at a path separator:
// "/Files/ab" begins with the text "/Files/a" but is a sibling, so it passes. Moving upwards, as
// from "/Files/a" to "/Files", is also allowed.
TEST(MovesIntoItself, FolderIntoItselfOrBelow) {
  struct Case {
    const char* source;
    const char* target;
    bool refused;
  } cases[] = {
      {"/Files/a", "/Files/a", true},     {"/Files/a", "/Files/a/", true},  {"/Files/a/", "/Files/a", true},
      {"/Files/a", "/Files/a/b", true},   {"/Files/a", "/Files/a/b/c", true}, {"/Files/a", "/Files/ab", false},
      {"/Files/ab", "/Files/a", false},   {"/Files/a/b", "/Files/a", false}, {"/Files/a", "/Files", false},
  };
  for (const auto& c : cases) EXPECT_EQ(transfer::MovesIntoItself(c.source, c.target), c.refused) << c.source << " -> " << c.target;
}

// This is a bare prefix test on the text "/Files": no separator is needed after it, so "/FilesX"
// passes. Case counts and a leading blank is not trimmed.
TEST(TransferTargets, UnderFiles) {
  for (const char* ok : {"/Files", "/Files/a", "/Filesystem/x", "/FilesX"}) EXPECT_TRUE(transfer::TargetUnderFiles(ok)) << ok;
  for (const char* bad : {"", "/File", "Files/x", "/files/a", " /Files"}) EXPECT_FALSE(transfer::TargetUnderFiles(bad)) << bad;
}

// A file (dataType 0) gives its name and puts its id in sourceFileId; a folder (dataType 1) gives
// its menuName and puts its id in sourceMetadataId, and the unused id stays as an empty string.
// Without a parentId the metadataParentId is taken. One leading "/" goes from the path, so "//x"
// becomes "/x". The systemType "1" refuses a folder (d2) but not a file (f2).
TEST(CopyRecordToItem, RowsOfFilesAndFolders) {
  // These fields are repeated in every row. They are set here in no special order, while the
  // wanted texts list their keys alphabetically, because the comparison is on the whole written
  // text.
  jsonv::Object batch;
  batch.set("targetProjectId", "P2");
  batch.set("targetMenuId", "m9");
  batch.set("srcProjectId", "P1");
  batch.set("targetZone", "sh");
  batch.set("sourceZone", "bj");
  struct Case {
    const char* record;
    const char* want;  // nullptr: refused with 10612
  } cases[] = {
      {R"({"id":"f1","name":"a.txt","menuName":"m","dataType":0,"menuPath":"/Files/raw","parentId":"p1"})",
       R"({"name":"a.txt","parentId":"p1","sourceFileId":"f1","sourceMetadataId":"","sourceZone":"bj",)"
       R"("srcProjectId":"P1","targetMenuId":"m9","targetProjectId":"P2","targetZone":"sh","virtualPath":"Files/raw"})"},
      {R"({"id":"d1","name":"n","menuName":"raw","dataType":1,"menuPath":"Files","metadataParentId":"mp"})",
       R"({"name":"raw","parentId":"mp","sourceFileId":"","sourceMetadataId":"d1","sourceZone":"bj",)"
       R"("srcProjectId":"P1","targetMenuId":"m9","targetProjectId":"P2","targetZone":"sh","virtualPath":"Files"})"},
      {R"({"id":"d2","menuName":"sys","dataType":1,"systemType":"1"})", nullptr},
      {R"({"id":"f2","name":"s","dataType":0,"systemType":"1","menuPath":"//x"})",
       R"({"name":"s","parentId":"","sourceFileId":"f2","sourceMetadataId":"","sourceZone":"bj",)"
       R"("srcProjectId":"P1","targetMenuId":"m9","targetProjectId":"P2","targetZone":"sh","virtualPath":"/x"})"},
      {R"({"id":"d3","menuName":"d","dataType":1,"systemType":"0"})",
       R"({"name":"d","parentId":"","sourceFileId":"","sourceMetadataId":"d3","sourceZone":"bj",)"
       R"("srcProjectId":"P1","targetMenuId":"m9","targetProjectId":"P2","targetZone":"sh","virtualPath":""})"},
  };
  for (const auto& c : cases) {
    auto row = transfer::CopyRecordToItem(Record(c.record), batch);
    if (c.want == nullptr) {
      // Stops the test here if the row was accepted, since there would be no error to read on the
      // next line.
      ASSERT_FALSE(row) << c.record;
      EXPECT_EQ(row.error().CliCode(), 10612);
    } else {
      ASSERT_TRUE(row) << c.record;
      EXPECT_EQ(jsonv::Write(*row), c.want);
    }
  }
}

// The request has one parentId for all records, taken from the first: "mp1" wins and the "p2" of
// the second record appears nowhere. The dataType "1" given as a string is written as the number
// 1, and systemType is written just for the record that has it. Unlike the copy rows, menuPath
// keeps its leading "/".
TEST(MoveRequest, FirstParentAndTypedAttributes) {
  std::vector<data::MetaQueryRecord> recs = {
      Record(R"({"id":"f1","name":"a.txt","dataType":0,"menuPath":"/Files/x","metadataParentId":"mp1"})"),
      Record(R"({"id":"d1","menuName":"raw","dataType":"1","menuPath":"/Files/y","parentId":"p2","systemType":"0"})"),
  };
  // The target record supplies only the id; it has no path of its own, so targetFolderPath must
  // come from the separate argument.
  auto body = transfer::MoveRequest("P1", Record(R"({"id":"t9","dataType":1})"), "/Files/Backup", recs);
  EXPECT_EQ(jsonv::Write(body),
            R"({"attributes":[{"dataType":0,"fileName":"a.txt","id":"f1","menuPath":"/Files/x"},)"
            R"({"dataType":1,"fileName":"raw","id":"d1","menuPath":"/Files/y","systemType":"0"}],)"
            R"("parentId":"mp1","projectId":"P1","targetFolderId":"t9","targetFolderPath":"/Files/Backup"})");
}

// Keys are tried in turn, and a value of an unusable type counts as missing: totalCount "9" is a
// string, so total_count 5 is used. 3.9 is cut to 3, while 1e300 does not fit an int64_t and
// leaves the fallback 42. The long numeric id is beyond 2^53, so reading it through a double would
// change its last digits.
TEST(TaskAnswer, Reading) {
  struct Case {
    const char* data;  // nullptr: no data member
    const char* task_id;  // nullptr: the made-up id
    int64_t total;
    bool renamed_flag;
    const char* renamed_items;  // nullptr: none
  } cases[] = {
      {R"({"taskId":"t1","totalCount":7,"autoRenamed":true})", "t1", 7, true, nullptr},
      {R"({"task_id":"t2","total_count":3.9,"auto_renamed":"1"})", "t2", 3, true, nullptr},
      {R"({"id":2085665045460115458,"autoRenamed":"true"})", "2085665045460115458", 42, true, nullptr},
      {R"({"taskId":"t","autoRenamed":"yes"})", "t", 42, false, nullptr},
      {R"({"taskId":"t","autoRenamed":1,"auto_renamed":true})", "t", 42, true, nullptr},
      {R"({"taskId":"t","autoRenamed":null,"auto_renamed":"1"})", "t", 42, true, nullptr},
      {R"({"taskId":"t","totalCount":"9","total_count":5})", "t", 5, false, nullptr},
      {R"({"taskId":"t","totalCount":1e300})", "t", 42, false, nullptr},
      {R"({"taskId":"t","renamedItems":[{"from":"a","to":"a_1"}]})", "t", 42, false, R"([{"from":"a","to":"a_1"}])"},
      {R"({"taskId":"t","renamedItems":[]})", "t", 42, false, "[]"},
      {R"("file-copy-accepted")", nullptr, 42, false, nullptr},
      {"null", nullptr, 42, false, nullptr},
      {nullptr, nullptr, 42, false, nullptr},
  };
  for (const auto& c : cases) {
    // Stays empty for a null row, which tells an absent member from one that holds JSON null. Both
    // must end with the made-up id and the fallback count.
    std::optional<jsonv::Value> data;
    if (c.data) data = *jsonv::Parse(c.data);
    auto a = transfer::ReadTaskAnswer(data, "file-copy", 42);
    // A std::string must not be built from a null pointer, so the row without data gets a name of
    // its own.
    const std::string label = c.data ? c.data : "<absent>";
    if (c.task_id) {
      EXPECT_EQ(a.task_id, c.task_id) << label;
    } else {
      // The digits are not known beforehand, so only the shape is checked: the prefix passed in, a
      // hyphen and exactly 14 digits. regex_match has to cover the whole string, so extra
      // characters fail.
      EXPECT_TRUE(std::regex_match(a.task_id, std::regex("file-copy-[0-9]{14}"))) << label << " gave " << a.task_id;
    }
    EXPECT_EQ(a.total_count, c.total) << label;
    EXPECT_EQ(a.auto_renamed, c.renamed_flag) << label;
    EXPECT_EQ(a.renamed_items ? jsonv::Write(jsonv::Value(*a.renamed_items)) : "<none>",
              c.renamed_items ? c.renamed_items : "<none>")
        << label;
  }
}

// A given code is kept, and 0 falls back to 10701 for a move; the exit code follows the resulting
// code, 4 for 10603 and 2 for 10701. The target is reported as passed in, with its trailing "/",
// and an empty project leaves target_project out instead of writing "".
TEST(RaiseSingleTransferError, CodeAndDetails) {
  auto copy = transfer::RaiseSingleTransferError("copy", "/Files/a", "/Files/T/", "CURRENT_PROJECT", 10603);
  EXPECT_EQ(copy.CliCode(), 10603);
  EXPECT_EQ(copy.ExitCode(), 4);
  EXPECT_EQ(jsonv::Write(copy.data), R"({"path":"/Files/a","target":"/Files/T/","target_project":"CURRENT_PROJECT"})");
  auto move = transfer::RaiseSingleTransferError("move", "/Files/a", "/Files/T", "", 0);
  EXPECT_EQ(move.CliCode(), 10701);
  EXPECT_EQ(move.ExitCode(), 2);
  EXPECT_EQ(jsonv::Write(move.data), R"({"path":"/Files/a","target":"/Files/T"})");
  EXPECT_EQ(move.Error(), "Move batch submission failed");
}

}  // namespace
