// `vorn history ls|get` end to end, over a history file seeded with known rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/store.h"
#include "history_e2e.h"
#include "jsonv/json.h"
#include "support/vorn_process.h"

namespace fs = std::filesystem;
using testsupport::RunResult;
using testsupport::VornEnv;
using namespace historytest;

// ---- vorn history ls / get ----------------------------------------------------

namespace {

// Three rows with known times (newest last).
void Seed(const VornEnv& env) {
  fs::create_directories(env.history_path().parent_path());
  auto store = history::Store::Open(env.history_path().string());
  // A check that fails in here leaves only Seed, not the calling test, which then goes on with
  // whatever rows were added.
  ASSERT_TRUE(store) << store.error().message;
  // The values are request id, command, exit code, time, status and summary, with a last one left
  // empty in all three rows. The tests that call Seed count on exactly these rows: one failed run
  // between two successful ones, a day apart.
  ASSERT_TRUE(store->Add({"req-a", "vorn project ls", 0, "2026-01-01T10:00:00+08:00", "success", "ok", ""}));
  ASSERT_TRUE(store->Add(
      {"req-b", "vorn data ls /x", 5, "2026-01-02T10:00:00+08:00", "failed", "Resource not found", ""}));
  ASSERT_TRUE(store->Add({"req-c", "vorn help", 0, "2026-01-03T10:00:00+08:00", "success", "", ""}));
  (void)store->Close();
}

// Keeps the order of the payload, so comparing with an expected list checks the sorting as well as
// the selection. Needs `records` to be an array of objects that each have a string `request_id`.
std::vector<std::string> Ids(const jsonv::Value& data) {
  std::vector<std::string> ids;
  for (const auto& r : data.get("records")->as_array()) ids.push_back(r.get("request_id")->as_string());
  return ids;
}

// One `history ls --output json` run and its expected numbers. With `--limit` the two groups
// differ: the payload says page 0 and size 0, while the metadata still says 1 and 20.
struct ListCase {
  std::vector<std::string> flags;
  std::vector<std::string> ids;
  int64_t page, page_size, total;           // payload
  int64_t meta_page, meta_size, meta_total;  // metadata
};

}  // namespace

TEST(HistoryCommands, ListJSON) {
  VornEnv env;
  Seed(env);
  using V = std::vector<std::string>;
  // A limit of 0 or -1 means no limit, and `total` under `--limit` counts the rows returned: 2 of
  // the 3 stored for `--limit 2`. With paging it counts all matches, so page 5 is empty yet
  // reports 3. Page 0 becomes 1, size 0 becomes 20 and size 500 is cut to 200. `--since` includes
  // its bound: req-b ran at 10:00+08:00, which is 02:00:00Z, so it matches that instant and drops
  // out one second later.
  const std::vector<ListCase> cases = {
      {{}, V{"req-c", "req-b", "req-a"}, 1, 20, 3, 1, 20, 3},
      {{"--limit", "2"}, V{"req-c", "req-b"}, 0, 0, 2, 1, 20, 2},
      {{"--limit", "0"}, V{"req-c", "req-b", "req-a"}, 0, 0, 3, 1, 20, 3},
      {{"--limit", "-1"}, V{"req-c", "req-b", "req-a"}, 0, 0, 3, 1, 20, 3},
      {{"--page", "2", "--page-size", "2"}, V{"req-a"}, 2, 2, 3, 2, 2, 3},
      {{"--page", "5", "--page-size", "2"}, V{}, 5, 2, 3, 5, 2, 3},
      {{"--page", "0"}, V{"req-c", "req-b", "req-a"}, 1, 20, 3, 1, 20, 3},
      {{"--page-size", "0"}, V{"req-c", "req-b", "req-a"}, 1, 20, 3, 1, 20, 3},
      {{"--page-size", "500"}, V{"req-c", "req-b", "req-a"}, 1, 200, 3, 1, 200, 3},
      {{"--status", "failed"}, V{"req-b"}, 1, 20, 1, 1, 20, 1},
      {{"--status", "success", "--limit", "1"}, V{"req-c"}, 0, 0, 1, 1, 20, 1},
      {{"--since", "2026-01-02"}, V{"req-c", "req-b"}, 1, 20, 2, 1, 20, 2},
      // A full timestamp compares as an instant, whatever its offset.
      {{"--since", "2026-01-02T02:00:00Z"}, V{"req-c", "req-b"}, 1, 20, 2, 1, 20, 2},
      {{"--since", "2026-01-02T02:00:01Z"}, V{"req-c"}, 1, 20, 1, 1, 20, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"history", "ls", "--output", "json"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << Joined(args) << r.err;
    jsonv::Value doc = JSON(r.out);
    const jsonv::Value& data = *doc.get("data");
    EXPECT_EQ(Ids(data), c.ids) << Joined(args);
    EXPECT_EQ(Int(data, "page"), c.page) << Joined(args);
    EXPECT_EQ(Int(data, "page_size"), c.page_size) << Joined(args);
    EXPECT_EQ(Int(data, "total"), c.total) << Joined(args);
    const jsonv::Value& md = *doc.get("metadata");
    EXPECT_EQ(Int(md, "page"), c.meta_page) << Joined(args);
    EXPECT_EQ(Int(md, "page_size"), c.meta_size) << Joined(args);
    EXPECT_EQ(Int(md, "total"), c.meta_total) << Joined(args);
    EXPECT_EQ(doc.get("message")->as_string(), "success");
  }
  // Listing records nothing.
  EXPECT_EQ(Rows(env).size(), 3u);
}

// Runs recorded within one second come newest first too: the one recorded
// last leads.
TEST(HistoryCommands, SameSecondNewestFirst) {
  VornEnv env;
  fs::create_directories(env.history_path().parent_path());
  {
    auto store = history::Store::Open(env.history_path().string());
    ASSERT_TRUE(store) << store.error().message;
    // Recorded in this order; their ids sort the other way round.
    for (const char* id : {"req-z", "req-m", "req-a"}) {
      ASSERT_TRUE(store->Add({id, "vorn help", 0, "2026-01-01T10:00:00+08:00", "success", "", ""}));
    }
    (void)store->Close();
  }
  using V = std::vector<std::string>;
  // req-a was recorded last and so comes first. A limit and a page must cut that same order: page
  // 2 with one row a page is the second newest, req-m.
  const std::vector<std::pair<V, V>> cases = {
      {{}, V{"req-a", "req-m", "req-z"}},
      {{"--limit", "1"}, V{"req-a"}},
      {{"--page", "2", "--page-size", "1"}, V{"req-m"}},
  };
  for (const auto& [flags, ids] : cases) {
    std::vector<std::string> args = {"history", "ls", "--output", "json"};
    args.insert(args.end(), flags.begin(), flags.end());
    RunResult r = env.Run(args);
    ASSERT_EQ(r.exit_code, 0) << Joined(args) << r.err;
    EXPECT_EQ(Ids(*JSON(r.out).get("data")), ids) << Joined(args);
  }

  // Three quick runs: the last one is the newest.
  VornEnv quick;
  // Here the binary stamps and records the runs itself, in an environment of its own, so the order
  // is also checked for rows the test did not write. The topic tells the rows apart.
  for (const char* topic : {"auth", "project", "data"}) ASSERT_EQ(quick.Run({"help", topic}).exit_code, 0);
  RunResult r = quick.Run({"history", "ls", "--limit", "1", "--output", "json"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const jsonv::Value doc = JSON(r.out);
  const auto& rows = doc.get("data")->get("records")->as_array();
  ASSERT_EQ(rows.size(), 1u) << r.out;
  EXPECT_EQ(rows[0].get("command")->as_string(), "vorn help data");
}

TEST(HistoryCommands, ListRecordFields) {
  VornEnv env;
  Seed(env);
  RunResult r = env.Run({"history", "ls", "--output", "json", "--status", "failed"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  jsonv::Value doc = JSON(r.out);
  // The failed filter leaves req-b alone, so index 0 is that row. The comparison covers the whole
  // object, so an added or renamed field breaks it; the empty output snippet must not appear.
  EXPECT_EQ(jsonv::Write(doc.get("data")->get("records")->as_array().at(0)),
            R"({"command":"vorn data ls /x","executed_at":"2026-01-02T10:00:00+08:00","exit_code":5,)"
            R"("request_id":"req-b","status":"failed","summary":"Resource not found"})");
  // An empty summary is left out.
  r = env.Run({"history", "ls", "--output", "json", "--limit", "1"});
  // The newest row is req-c, seeded without a summary; a null pointer means the key is absent, not
  // that it holds an empty string.
  EXPECT_EQ(JSON(r.out).get("data")->get("records")->as_array().at(0).get("summary"), nullptr);
}

TEST(HistoryCommands, ListTableAndNDJSON) {
  VornEnv empty;
  RunResult none = empty.Run({"history", "ls"});
  EXPECT_EQ(none.exit_code, 0) << none.err;
  EXPECT_EQ(none.out, "No history records found.\n");
  RunResult none_json = empty.Run({"history", "ls", "--output", "json"});
  EXPECT_EQ(jsonv::Write(*JSON(none_json.out).get("data")), R"({"page":1,"page_size":20,"records":[],"total":0})");

  VornEnv env;
  Seed(env);
  RunResult paged = env.Run({"history", "ls", "--page-size", "2"});
  ASSERT_EQ(paged.exit_code, 0) << paged.err;
  for (const char* want : {"REQUEST_ID", "STATUS", "EXIT", "EXECUTED_AT", "COMMAND", "req-c", "req-b",
                           "2026-01-02T10:00:00+08:00", "vorn data ls /x", "failed"}) {
    EXPECT_NE(paged.out.find(want), std::string::npos) << want << "\n" << paged.out;
  }
  EXPECT_EQ(paged.out.find("req-a"), std::string::npos);
  EXPECT_TRUE(paged.out.ends_with("+\n\nPage 1/2, Total 3\n")) << paged.out;

  // `--limit` is no paging, so the output stops at the table's border, with no page line, even
  // though a third row exists.
  RunResult limited = env.Run({"history", "ls", "--limit", "2"});
  EXPECT_EQ(limited.out.find("Page"), std::string::npos) << limited.out;
  EXPECT_TRUE(limited.out.ends_with("+\n")) << limited.out;

  RunResult nd = env.Run({"history", "ls", "--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  auto lines = Lines(nd.out);
  // The whole list travels as one line, followed by an end line. The summary there counts that one
  // payload, not the three records in it.
  ASSERT_EQ(lines.size(), 2u) << nd.out;
  EXPECT_EQ(Ids(JSON(lines[0])), (std::vector<std::string>{"req-c", "req-b", "req-a"}));
  EXPECT_EQ(lines[1], R"({"status":"end","summary":{"failed":0,"success":1,"total":1}})");
}

TEST(HistoryCommands, LongCommandsAreCutInTheTable) {
  VornEnv env;
  fs::create_directories(env.history_path().parent_path());
  {
    auto store = history::Store::Open(env.history_path().string());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->Add({"req-long", "vorn project ls " + std::string(60, 'x'), 0, "", "", "ok", ""}));
  }
  RunResult r = env.Run({"history", "ls"});
  // The command is 76 characters long: 16 up to the space after `ls`, then 60 x's. The cell keeps
  // the first 47 (16 + 31) and adds three dots, which makes 50. A run of 32 x's would mean a later
  // cut.
  EXPECT_NE(r.out.find("vorn project ls " + std::string(31, 'x') + "..."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(std::string(32, 'x')), std::string::npos) << r.out;
}

struct ErrorCase {
  std::vector<std::string> flags;
  int code;
  std::string error;
};

TEST(HistoryCommands, ListErrors) {
  // The clash depends on which flags are given, not on their values: limit 0 means no limit and 20
  // is the default page size, yet together they are refused. Status values are matched with their
  // case, so `SUCCESS` fails.
  const std::vector<ErrorCase> cases = {
      {{"--limit", "5", "--page", "2"}, 80002, "--limit and --page/--page-size are mutually exclusive"},
      {{"--limit", "0", "--page-size", "20"}, 80002, "--limit and --page/--page-size are mutually exclusive"},
      {{"--status", "SUCCESS"}, 80003, "--status must be 'success' or 'failed'"},
      {{"--status", "ok", "--page", "2"}, 80003, "--status must be 'success' or 'failed'"},
  };
  VornEnv env;
  env.WriteConfig("lang: en\n");
  Seed(env);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"history", "ls"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    RunResult table = env.Run(args);
    EXPECT_EQ(table.exit_code, 7) << Joined(args);
    EXPECT_EQ(table.out, "");
    EXPECT_EQ(table.err, "Error: Internal system error: " + c.error + "\nbusiness_code: " + std::to_string(c.code) +
                             "\nhint: Retry or contact support\n")
        << Joined(args);

    // The same arguments run again as JSON: the error now arrives in the document on standard
    // output, with the message under `data` and the code under `error.detail`.
    args.insert(args.end(), {"--output", "json"});
    RunResult json = env.Run(args);
    EXPECT_EQ(json.exit_code, 7) << Joined(args);
    jsonv::Value doc = JSON(json.out);
    EXPECT_EQ(Int(doc, "exit_code"), 7);
    EXPECT_EQ(doc.get("data")->get("error")->as_string(), c.error);
    EXPECT_EQ(Int(*doc.get("error")->get("detail"), "business_code"), c.code) << json.out;
  }
  EXPECT_EQ(Rows(env).size(), 3u);
}

TEST(HistoryCommands, Get) {
  VornEnv env;
  Seed(env);

  RunResult table = env.Run({"history", "get", "req-b"});
  ASSERT_EQ(table.exit_code, 0) << table.err;
  for (const char* want : {"Request ID", "req-b", "Command", "vorn data ls /x", "Exit Code", "Executed At",
                           "2026-01-02T10:00:00+08:00", "Status", "failed", "Summary", "Resource not found"}) {
    EXPECT_NE(table.out.find(want), std::string::npos) << want << "\n" << table.out;
  }
  EXPECT_EQ(table.out.find("KEY"), std::string::npos) << table.out;
  // Labels of empty fields are left out: req-b was seeded without an output snippet, and req-c
  // below without a summary.
  EXPECT_EQ(table.out.find("Output Snippet"), std::string::npos) << table.out;
  RunResult no_summary = env.Run({"history", "get", "req-c"});
  EXPECT_EQ(no_summary.out.find("Summary"), std::string::npos) << no_summary.out;

  RunResult json = env.Run({"history", "get", "req-b", "--output", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  jsonv::Value doc = JSON(json.out);
  EXPECT_EQ(jsonv::Write(*doc.get("data")),
            R"({"command":"vorn data ls /x","executed_at":"2026-01-02T10:00:00+08:00","exit_code":5,)"
            R"("request_id":"req-b","status":"failed","summary":"Resource not found"})");
  // A single record has no paging, so unlike `ls` the metadata holds no page.
  EXPECT_EQ(doc.get("metadata")->get("page"), nullptr);

  RunResult nd = env.Run({"history", "get", "req-c", "--output", "ndjson"});
  auto lines = Lines(nd.out);
  ASSERT_EQ(lines.size(), 2u) << nd.out;
  // This line is compared as printed, without a trip through the parser, so the key order counts:
  // `request_id` comes first here, while the rewritten JSON above starts with `command`.
  EXPECT_EQ(lines[0],
            R"({"request_id":"req-c","command":"vorn help","exit_code":0,"executed_at":"2026-01-03T10:00:00+08:00",)"
            R"("status":"success"})");
}

TEST(HistoryCommands, GetErrors) {
  VornEnv env;
  Seed(env);
  // The first id is unknown; the second differs from the seeded req-b only in case, which shows
  // that ids are matched exactly.
  for (const char* id : {"req-zzz", "REQ-B"}) {
    RunResult json = env.Run({"history", "get", id, "--output", "json"});
    EXPECT_EQ(json.exit_code, 1) << id;
    jsonv::Value doc = JSON(json.out);
    EXPECT_EQ(jsonv::Write(*doc.get("data")),
              std::string(R"({"error":"history record not found","request_id":")") + id + "\"}");
    EXPECT_EQ(Int(*doc.get("error")->get("detail"), "business_code"), 80101);

    RunResult table = env.Run({"history", "get", id});
    EXPECT_EQ(table.exit_code, 1);
    EXPECT_NE(table.err.find("business_code: 80101\n"), std::string::npos) << table.err;

    RunResult nd = env.Run({"history", "get", id, "--output", "ndjson"});
    EXPECT_EQ(nd.exit_code, 1);
    EXPECT_EQ(Lines(nd.out).size(), 2u) << nd.out;
  }

  // A wrong number of ids is refused with a plain error line that has no business code, unlike an
  // id that is not found.
  RunResult missing = env.Run({"history", "get"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "Error: accepts 1 arg(s), received 0\n");
  RunResult extra = env.Run({"history", "get", "a", "b"});
  EXPECT_EQ(extra.err, "Error: accepts 1 arg(s), received 2\n");

  RunResult schema = env.Run({"history", "get", "--schema"});
  EXPECT_EQ(schema.exit_code, 0) << schema.err;
  EXPECT_EQ(JSON(schema.out).get("command")->as_string(), "history get");
  RunResult ls_schema = env.Run({"history", "ls", "--schema"});
  EXPECT_EQ(ls_schema.exit_code, 0) << ls_schema.err;
  // The schema names `output_snippet` and `summary` too, the fields that a record leaves out when
  // they are empty.
  EXPECT_EQ(jsonv::Write(*JSON(ls_schema.out).get("output_schema")),
            R"({"page":"integer","page_size":"integer","records":[{"command":"string","executed_at":"string",)"
            R"("exit_code":"integer","output_snippet":"string","request_id":"string","status":"string",)"
            R"("summary":"string"}],"total":"integer"})");
  // Failed lookups, argument errors and schema runs left no rows: only the three from Seed remain.
  EXPECT_EQ(Rows(env).size(), 3u);
}
