// Pages of millions of tiny records, each answer far under the client's size
// limit: every command that reads a page of records ends with its listing or
// a clear error under its own code, within 512 MiB and in a 1 GiB address
// space. Skipped under the sanitizers, whose shadow memory alone needs more
// address space than the cap.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/data_session.h"
#include "e2e/memory_budget.h"
#include "jsonv/json.h"
#include "jsonv/members.h"

namespace {

using ::testing::HasSubstr;

const char* const kTooManyRecords = "too many records: more than 50000 in one page";
const char* const kTooManyValues = "too many values: more than 4194304 in one JSON text";

// `n` empty records between `head` and `tail`.
std::string Records(const std::string& head, size_t n, const std::string& tail) {
  std::string body = head;
  body.reserve(head.size() + 3 * n + tail.size());
  for (size_t i = 0; i < n; ++i) body += i ? ",{}" : "{}";
  return body + tail;
}

class RecordPage : public testsupport::MemoryBudget {
 protected:
  // Runs vorn against `answer` served at `method path` (the rules before it
  // dropped); the run, its peak checked.
  testsupport::RunResult Run(const std::vector<std::string>& args, const std::string& method, const std::string& path,
                             std::string answer) {
    fp.Reset();
    // The table commands fetch two lists: the other one is empty.
    fp.On("GET", "/api/data/vornExcel/excelList/cli", fake::Answer::Json(R"({"code":0,"data":[]})"));
    fp.On("GET", "/api/data/vornExcel/excelListInner", fake::Answer::Json(R"({"code":0,"data":[]})"));
    fp.On(method, path, fake::Answer::Json(std::move(answer)));  // the later rule wins
    return RunWithinBudget(args);
  }
};

// 4,194,298 records fill the value cap with the envelope's six values. The
// records go to `data ls` while the answer is read; a repeated name makes
// the whole answer be read again as one value; a number only the library
// reader takes hands the whole answer to it. At the cap the page is refused
// for its records, one value past it for its values.
TEST_F(RecordPage, DataLsOnEachPathAtTheValueCapAndPastIt) {
  struct Case {
    const char* path;
    const char* extra;  // after `data`, at the top
    size_t values;      // the envelope's values besides the records
  };
  const Case cases[] = {
      {"records handed out", "", 6},
      {"repeated name", R"(,"zz":0,"zz":1)", 8},
      {"library number", R"(,"zz":1e-400)", 7},
  };
  for (const Case& c : cases) {
    for (size_t past : {0, 1}) {
      SCOPED_TRACE(std::string(c.path) + (past ? ", cap + 1" : ", at the cap"));
      const size_t n = jsonv::kMaxValues - c.values + past;
      auto r = Run({"data", "ls"}, "POST", datatest::kMetaQuery,
                   Records(R"({"code":0,"msg":"","data":{"records":[)", n, std::string(R"(],"total":1})") + c.extra + "}"));
      EXPECT_EQ(r.exit_code, 7);
      EXPECT_THAT(r.err, HasSubstr("File list query failed: "));
      EXPECT_THAT(r.err, HasSubstr(past ? kTooManyValues : kTooManyRecords)) << r.err.substr(0, 300);
      EXPECT_EQ(r.out, "");
    }
  }
}

// Half a million records on the path that reads the answer whole.
TEST_F(RecordPage, HalfAMillionRecordsReadWhole) {
  auto r = Run({"data", "ls"}, "POST", datatest::kMetaQuery,
               Records(R"({"code":0,"data":{"records":[)", 500000, R"(],"total":1},"zz":0,"zz":1})"));
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_THAT(r.err, HasSubstr(kTooManyRecords));
}

// The bound itself, on both ways of reading: a page of exactly the most
// records is listed, one more is refused.
TEST_F(RecordPage, DataLsAtTheBoundAndPastIt) {
  for (const char* extra : {"", R"(,"zz":0,"zz":1)"}) {
    for (size_t past : {0, 1}) {
      SCOPED_TRACE(std::string(extra) + (past ? " one past the bound" : " at the bound"));
      const size_t n = jsonv::kMaxPageRecords + past;
      auto r = Run({"data", "ls", "--output", "ndjson"}, "POST", datatest::kMetaQuery,
                   Records(R"({"code":0,"data":{"records":[)", n, std::string(R"(],"total":1})") + extra + "}"));
      if (past) {
        EXPECT_EQ(r.exit_code, 7);
        EXPECT_THAT(r.out, HasSubstr(kTooManyRecords));
      } else {
        EXPECT_EQ(r.exit_code, 0) << r.out.substr(0, 300) << r.err;
        EXPECT_EQ(testsupport::OutputLines(r.out).size(), n + 1);  // a line a record and the end line
      }
    }
  }
}

// Every other command that reads a page of records, against a page of the
// value cap's worth of empty records in its own answer shape: each ends with
// its own error code and exit code.
TEST_F(RecordPage, EveryListCommandRefusesTheFullPage) {
  struct Case {
    std::vector<std::string> args;
    const char* method;
    const char* path;
    const char* head;
    const char* tail;
    size_t values;  // the envelope's values besides the records
    int exit_code;
    const char* message;  // the command's own failure, then the reader's
  };
  const Case cases[] = {
      {{"data", "find"}, "POST", datatest::kMetaQuery, R"({"code":0,"data":{"records":[)", R"(],"total":1}})", 5, 7,
       "Internal system error: unmarshal data find response: "},
      {{"table", "ls"}, "GET", "/api/data/vornExcel/excelList/cli", R"({"code":0,"data":[)", "]}", 3, 7,
       "Table list query failed: unmarshal excel list: "},
      {{"workflow", "ls"}, "GET", "/workflow/api/v1/workflows/", R"({"count":1,"workflow_list":[)", "]}", 3, 1,
       "Workflow list query failed: unmarshal wdl list: "},
      {{"analysis", "ls"}, "GET", "/mirabook/api/vorn/offline/page", R"({"result":{"records":[)", R"(],"total":1}})",
       4, 1, "Task list query failed: unmarshal offline page: "},
      {{"image", "ls"}, "GET", "/mirabook/api/vorn/image/list", R"({"code":0,"data":{"record":[)", R"(],"total":1}})",
       5, 1, "Image list query failed: unmarshal image list: "},
      {{"project", "ls"}, "GET", "/api/project/vornProject/userPageProjects", R"({"code":0,"data":{"records":[)",
       R"(],"total":1}})", 5, 7, "Internal system error: unmarshal project list: "},
      {{"workflow", "tasks"}, "POST", "/api/task/vornTask/userPageTasks", R"({"code":0,"data":{"records":[)",
       R"(],"total":1}})", 5, 1, "Task list query failed: unmarshal task list: "},
      {{"workflow", "task_log", "T1"}, "POST", "/api/task/bioc/getJobStepInfo", R"({"code":0,"data":{"wf.a":[)", "]}}",
       4, 1, "Task log query failed: unmarshal job step: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    auto r = Run(c.args, c.method, c.path, Records(c.head, jsonv::kMaxValues - c.values, c.tail));
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err.substr(0, 300);
    EXPECT_THAT(r.err, HasSubstr(std::string(c.message) + kTooManyRecords)) << r.err.substr(0, 300);
  }
}

// The built-in tables come as a tree: each node is listed once, not copied
// with every node above it (a chain 490 deep over 40,000 tables took 938 MiB).
TEST_F(RecordPage, TableTreeFlattensWithoutCopies) {
  std::string tree = R"({"code":0,"data":[)";
  for (int i = 0; i < 490; ++i) tree += R"({"name":"g)" + std::to_string(i) + R"(","children":[)";
  for (int i = 0; i < 40000; ++i) tree += (i ? "," : "") + std::string(R"({"id":"t)") + std::to_string(i) + R"("})";
  for (int i = 0; i < 490; ++i) tree += "]}";
  tree += "]}";
  auto r = Run({"table", "ls", "--page", "3", "--page-size", "200", "--output", "json"}, "GET",
               "/api/data/vornExcel/excelListInner", tree);
  ASSERT_EQ(r.exit_code, 0) << r.out.substr(0, 300) << r.err;
  auto envelope = jsonv::Parse(r.out);
  ASSERT_TRUE(envelope.has_value());
  EXPECT_EQ(jsonv::Write(*envelope->get("metadata")->get("total")), "40490");
}

}  // namespace
