// The command history end to end: the rows the real binary leaves in
// ~/.cache/vorn/history.db, the runs it leaves out, and `vorn history ls|get`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/store.h"
#include "history_check.h"
#include "jsonv/json.h"
#include "support/vorn_process.h"

namespace fs = std::filesystem;
using testsupport::RunResult;
using testsupport::VornEnv;

namespace {

std::vector<history::Record> Rows(const VornEnv& env) {
  if (!fs::exists(env.history_path())) return {};
  auto store = history::Store::Open(env.history_path().string());
  if (!store) {
    ADD_FAILURE() << store.error().message;
    return {};
  }
  auto rows = store->List(0, "", "");
  (void)store->Close();
  if (!rows) {
    ADD_FAILURE() << rows.error().message;
    return {};
  }
  return *rows;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += a + " ";
  return s;
}

jsonv::Value JSON(const std::string& text) {
  auto v = jsonv::Parse(text);
  if (!v) {
    ADD_FAILURE() << "not JSON: " << v.error() << "\n" << text;
    return {};
  }
  return *v;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    out.push_back(text.substr(start, nl - start));
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

int64_t Int(const jsonv::Value& v, const char* key) {
  const jsonv::Value* f = v.get(key);
  return f != nullptr && f->is_number() ? static_cast<int64_t>(f->number()) : -1;
}

#ifndef _WIN32  // no file modes on Windows
mode_t Mode(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}
#endif

// ---- recording -------------------------------------------------------------

TEST(HistoryRecording, FirstRunCreatesThePrivateWALDatabase) {
  VornEnv env;
  RunResult r = env.Run({"help"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
#ifndef _WIN32  // no file modes on Windows
  EXPECT_EQ(Mode(env.history_path().parent_path()), 0700u);
  EXPECT_EQ(Mode(env.history_path()), 0600u);
#endif
  // Bytes 18 and 19 of the database header are 2 in write-ahead-log mode.
  std::string header = testsupport::ReadFile(env.history_path()).substr(0, 100);
  ASSERT_EQ(header.size(), 100u);
  EXPECT_EQ(header[18], 2);
  EXPECT_EQ(header[19], 2);

  auto rows = Rows(env);
  ASSERT_EQ(rows.size(), 1u);
  const history::Record& row = rows[0];
  EXPECT_EQ(row.command, "vorn help");
  EXPECT_EQ(row.exit_code, 0);
  EXPECT_EQ(row.status, "success");
  EXPECT_EQ(row.summary, "ok");
  EXPECT_EQ(row.output_snippet, "");
  EXPECT_TRUE(row.request_id.starts_with("req-")) << row.request_id;
  EXPECT_EQ(row.request_id.size(), 30u);
  // Local time of the run in the process's zone (Asia/Shanghai), whole seconds.
  EXPECT_EQ(row.executed_at.size(), 25u) << row.executed_at;
  EXPECT_TRUE(row.executed_at.ends_with("+08:00")) << row.executed_at;
}

struct LineCase {
  std::vector<std::string> args;
  std::string command;
  int exit_code;
  std::string summary_prefix;
};

TEST(HistoryRecording, RowsForRuns) {
  const std::vector<LineCase> cases = {
      {{}, "vorn", 0, "ok"},
      {{"--help"}, "vorn", 0, "ok"},
      {{"help", "--help"}, "vorn help", 0, "ok"},
      {{"completion", "bash"}, "vorn completion bash", 0, "ok"},
      // Flags in name order; --debug and --quiet left out.
      {{"help", "--quiet", "--output", "json", "--debug", "--describe"}, "vorn help --describe true --output json", 0,
       "ok"},
      {{"help", "--json", R"({"token":"abc","name":"x"})"}, R"(vorn help --json {"token":"****","name":"x"})", 0,
       "ok"},
      {{"help", "project", "ls"}, "vorn help project ls", 0, "ok"},
      // Parser errors: the command reached, exit code 1, the error text.
      // The unknown word may be a secret typed in the wrong place: masked.
      {{"--output", "json", "nope"}, "vorn", 1, R"(unknown command "****" for "vorn")"},
      {{"help", "--bogus"}, "vorn help", 1, "unknown flag: --bogus"},
  };
  for (const auto& c : cases) {
    VornEnv env;
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << Joined(c.args) << r.err;
    auto rows = Rows(env);
    ASSERT_EQ(rows.size(), 1u) << Joined(c.args);
    EXPECT_EQ(rows[0].command, c.command) << Joined(c.args);
    EXPECT_EQ(rows[0].exit_code, c.exit_code) << Joined(c.args);
    EXPECT_EQ(rows[0].status, c.exit_code == 0 ? "success" : "failed") << Joined(c.args);
    EXPECT_TRUE(rows[0].summary.starts_with(c.summary_prefix)) << Joined(c.args) << ": " << rows[0].summary;
  }
}

// Mistakes that put a secret where a command name or a readable value was
// due: the secret reaches no byte of the history files.
TEST(HistoryRecording, MistakesKeepSecretsOut) {
  const std::vector<LineCase> cases = {
      {{"auth", "vpat_s3cret"}, "vorn auth ****", 0, "ok"},
      {{"auth", "logn", "vpat_s3cret"}, "vorn auth **** ****", 0, "ok"},
      {{"vpat_s3cret"}, "vorn", 1, R"(unknown command "****" for "vorn")"},
      {{"data", "pwd", "vpat_s3cret"}, "vorn data pwd ****", 1, R"(unknown command "****" for "vorn data pwd")"},
      {{"config", "set", "TOKEN", "vpat_s3cret"}, "vorn config set TOKEN ****", 7, "Internal system error"},
      {{"config", "set", "Terminal_Token", "vpat_s3cret"}, "vorn config set Terminal_Token ****", 7,
       "Internal system error"},
      {{"help", "--json", R"({"token":"vpat_s3cret",})"}, "vorn help --json ****", 0, "ok"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    VornEnv env;
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    auto rows = Rows(env);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].command, c.command);
    EXPECT_TRUE(rows[0].summary.starts_with(c.summary_prefix)) << rows[0].summary;
    for (const auto& entry : fs::directory_iterator(env.history_path().parent_path())) {
      EXPECT_EQ(testsupport::ReadFile(entry.path()).find("s3cret"), std::string::npos) << entry.path();
    }
  }
}

TEST(HistoryRecording, EachRunHasItsOwnRequestID) {
  VornEnv env;
  env.WriteConfig("lang: en\n\tbad: [\n");  // not YAML: the pre-run fails with 99999
  RunResult a = env.Run({"help", "--output", "json"});
  RunResult b = env.Run({"help", "--output", "json"});
  ASSERT_EQ(a.exit_code, 7) << a.err;
  jsonv::Value env_a = JSON(a.out);
  jsonv::Value env_b = JSON(b.out);
  auto rows = Rows(env);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_NE(rows[0].request_id, rows[1].request_id);
  for (const auto& row : rows) {
    EXPECT_EQ(row.command, "vorn help --output json");
    EXPECT_EQ(row.exit_code, 7);
    EXPECT_EQ(row.status, "failed");
    EXPECT_TRUE(row.summary.starts_with("Internal system error: ")) << row.summary;
    for (const auto* printed : {&env_a, &env_b}) {
      const jsonv::Value* id = printed->get("request_id");
      ASSERT_NE(id, nullptr);
      EXPECT_NE(id->as_string(), row.request_id);
    }
  }
}

TEST(HistoryRecording, ExcludedRuns) {
  const std::vector<std::vector<std::string>> runs = {
      {"help", "--no-history"},
      {"--version"},
      {"-v"},
      {"help", "--version", "--bogus"},  // --version parsed before a parser error
      {"history"},
      {"history", "ls"},
      {"history", "list", "--output", "json"},
      {"history", "get", "req-x"},
      {"history", "get"},
  };
  VornEnv env;
  for (const auto& args : runs) env.Run(args);
  EXPECT_TRUE(Rows(env).empty());
}

TEST(HistoryRecording, TabPressesLeaveNoRows) {
  VornEnv env;
  for (const std::vector<std::string>& press : std::vector<std::vector<std::string>>{
           {"__complete", ""}, {"__complete", "pro"}, {"__complete", "project", "l"}, {"__complete", "--out"}}) {
    RunResult r = env.Run(press);
    EXPECT_EQ(r.exit_code, 0) << Joined(press) << r.err;
    EXPECT_FALSE(r.out.empty()) << Joined(press);
  }
  env.Run({"help"});
  auto rows = Rows(env);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].command, "vorn help");
}

TEST(HistoryRecording, NothingWhileHistoryIsDisabled) {
  const std::vector<std::vector<std::string>> runs = {
      {"help"}, {}, {"--help"}, {"help", "--help"}, {"nope"}, {"help", "--bogus"}, {"completion", "bash"},
  };
  VornEnv env;
  env.WriteConfig("history_enabled: false\n");
  for (const auto& args : runs) {
    RunResult r = env.Run(args);
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << Joined(args) << r.err;
  }
  EXPECT_TRUE(Rows(env).empty());
  EXPECT_FALSE(fs::exists(env.history_path()));
}

TEST(HistoryRecording, UnopenableStoreIsOneWarning) {
  VornEnv env;
  fs::create_directories(env.home() / ".cache");
  std::ofstream(env.home() / ".cache" / "vorn") << "not a folder";

  RunResult ok = env.Run({"help"});
  RunResult reference_env_run;
  {
    VornEnv clean;
    reference_env_run = clean.Run({"help"});
  }
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_EQ(ok.out, reference_env_run.out);
  auto lines = Lines(ok.err);
  ASSERT_EQ(lines.size(), 1u) << ok.err;
  EXPECT_TRUE(lines[0].starts_with("warning: failed to open history database: history: mkdir error: ")) << lines[0];

  // The warning comes before the error output and leaves the exit code alone.
  RunResult failed = env.Run({"nope"});
  EXPECT_EQ(failed.exit_code, 1);
  lines = Lines(failed.err);
  ASSERT_EQ(lines.size(), 2u) << failed.err;
  EXPECT_TRUE(lines[0].starts_with("warning: failed to open history database: ")) << failed.err;
  EXPECT_EQ(lines[1], R"(Error: unknown command "nope" for "vorn")");

  // The history commands report the store themselves.
  RunResult ls = env.Run({"history", "ls", "--output", "json"});
  EXPECT_EQ(ls.exit_code, 1) << ls.err;
  jsonv::Value doc = JSON(ls.out);
  EXPECT_EQ(Int(doc, "exit_code"), 1);
  EXPECT_TRUE(doc.get("data")->get("error")->as_string().starts_with("history: mkdir error: "));
  EXPECT_EQ(ls.err, "");
  RunResult get = env.Run({"history", "get", "req-x"});
  EXPECT_EQ(get.exit_code, 1);
  EXPECT_NE(get.err.find("business_code: 80101\n"), std::string::npos) << get.err;
}

// SQLite is loaded only when the history is opened. Where it cannot be loaded
// (here: the names it is loaded by stand for files that are no library), a
// run still succeeds with one warning, the history commands fail and say
// why, and the database already there is left as it was.
TEST(HistoryRecording, WithoutLibsqlite) {
  VornEnv env;
  ASSERT_EQ(env.Run({"help"}).exit_code, 0);
  ASSERT_EQ(Rows(env).size(), 1u);
  fs::create_directories(env.home() / "libs");
  std::ofstream(env.home() / "libs" / "libsqlite3.so.0") << "no library";
  std::ofstream(env.home() / "libs" / "libsqlite3.so") << "no library";
  env.SetEnv("LD_LIBRARY_PATH", (env.home() / "libs").string());
  const std::string cause = "history: open sqlite error: cannot load libsqlite3: ";

  RunResult ok = env.Run({"help"});
  EXPECT_EQ(ok.exit_code, 0);
  EXPECT_NE(ok.out.find("Usage:"), std::string::npos) << ok.out;
  auto lines = Lines(ok.err);
  ASSERT_EQ(lines.size(), 1u) << ok.err;
  EXPECT_TRUE(lines[0].starts_with("warning: failed to open history database: " + cause)) << lines[0];
  EXPECT_NE(lines[0].find("libsqlite3.so.0"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" (install the Debian package libsqlite3-0)")) << lines[0];

  struct Case {
    std::vector<std::string> args;
    int64_t code;
  };
  const std::vector<Case> cases = {
      {{"history", "ls", "--output", "json"}, 80001},
      {{"history", "get", "req-x", "--output", "json"}, 80101},
  };
  for (const auto& c : cases) {
    RunResult r = env.Run(c.args);
    EXPECT_EQ(r.exit_code, 1) << Joined(c.args) << r.err;
    EXPECT_EQ(r.err, "") << Joined(c.args);
    jsonv::Value doc = JSON(r.out);
    ASSERT_NE(doc.get("data"), nullptr) << r.out;
    EXPECT_TRUE(doc.get("data")->get("error")->as_string().starts_with(cause)) << r.out;
    EXPECT_EQ(Int(*doc.get("error")->get("detail"), "business_code"), c.code) << r.out;
  }
  EXPECT_EQ(Rows(env).size(), 1u);
}

TEST(HistoryRecording, ParallelRunsLeaveOneRowEach) {
  VornEnv env;
  constexpr int kRuns = 20;
  std::vector<RunResult> results(kRuns);
  std::vector<std::thread> threads;
  for (int i = 0; i < kRuns; ++i) {
    threads.emplace_back([&env, &results, i] { results[i] = env.Run({"help", "--output", std::to_string(i)}); });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
  }
  // The runs left their rows in the write-ahead log: none copied it into
  // the database when it closed, nor removed it.
  EXPECT_GT(fs::file_size(env.history_path().string() + "-wal"), 0u);
  EXPECT_EQ(testsupport::HistoryIntegrity(env.history_path().string()), "ok");
  auto rows = Rows(env);
  ASSERT_EQ(rows.size(), static_cast<size_t>(kRuns));
  std::set<std::string> commands;
  for (const auto& row : rows) commands.insert(row.command);
  EXPECT_EQ(commands.size(), static_cast<size_t>(kRuns));
}

}  // namespace

// ---- vorn history ls / get ----------------------------------------------------

namespace {

// Three rows with known times (newest last).
void Seed(const VornEnv& env) {
  fs::create_directories(env.history_path().parent_path());
  auto store = history::Store::Open(env.history_path().string());
  ASSERT_TRUE(store) << store.error().message;
  ASSERT_TRUE(store->Add({"req-a", "vorn project ls", 0, "2026-01-01T10:00:00+08:00", "success", "ok", ""}));
  ASSERT_TRUE(store->Add(
      {"req-b", "vorn data ls /x", 5, "2026-01-02T10:00:00+08:00", "failed", "Resource not found", ""}));
  ASSERT_TRUE(store->Add({"req-c", "vorn help", 0, "2026-01-03T10:00:00+08:00", "success", "", ""}));
  (void)store->Close();
}

std::vector<std::string> Ids(const jsonv::Value& data) {
  std::vector<std::string> ids;
  for (const auto& r : data.get("records")->as_array()) ids.push_back(r.get("request_id")->as_string());
  return ids;
}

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
  EXPECT_EQ(jsonv::Write(doc.get("data")->get("records")->as_array().at(0)),
            R"({"command":"vorn data ls /x","executed_at":"2026-01-02T10:00:00+08:00","exit_code":5,)"
            R"("request_id":"req-b","status":"failed","summary":"Resource not found"})");
  // An empty summary is left out.
  r = env.Run({"history", "ls", "--output", "json", "--limit", "1"});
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

  RunResult limited = env.Run({"history", "ls", "--limit", "2"});
  EXPECT_EQ(limited.out.find("Page"), std::string::npos) << limited.out;
  EXPECT_TRUE(limited.out.ends_with("+\n")) << limited.out;

  RunResult nd = env.Run({"history", "ls", "--output", "ndjson"});
  ASSERT_EQ(nd.exit_code, 0) << nd.err;
  auto lines = Lines(nd.out);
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
  EXPECT_NE(r.out.find("vorn project ls " + std::string(31, 'x') + "..."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(std::string(32, 'x')), std::string::npos) << r.out;
}

struct ErrorCase {
  std::vector<std::string> flags;
  int code;
  std::string error;
};

TEST(HistoryCommands, ListErrors) {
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
  EXPECT_EQ(table.out.find("Output Snippet"), std::string::npos) << table.out;
  RunResult no_summary = env.Run({"history", "get", "req-c"});
  EXPECT_EQ(no_summary.out.find("Summary"), std::string::npos) << no_summary.out;

  RunResult json = env.Run({"history", "get", "req-b", "--output", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  jsonv::Value doc = JSON(json.out);
  EXPECT_EQ(jsonv::Write(*doc.get("data")),
            R"({"command":"vorn data ls /x","executed_at":"2026-01-02T10:00:00+08:00","exit_code":5,)"
            R"("request_id":"req-b","status":"failed","summary":"Resource not found"})");
  EXPECT_EQ(doc.get("metadata")->get("page"), nullptr);

  RunResult nd = env.Run({"history", "get", "req-c", "--output", "ndjson"});
  auto lines = Lines(nd.out);
  ASSERT_EQ(lines.size(), 2u) << nd.out;
  EXPECT_EQ(lines[0],
            R"({"request_id":"req-c","command":"vorn help","exit_code":0,"executed_at":"2026-01-03T10:00:00+08:00",)"
            R"("status":"success"})");
}

TEST(HistoryCommands, GetErrors) {
  VornEnv env;
  Seed(env);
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
  EXPECT_EQ(jsonv::Write(*JSON(ls_schema.out).get("output_schema")),
            R"({"page":"integer","page_size":"integer","records":[{"command":"string","executed_at":"string",)"
            R"("exit_code":"integer","output_snippet":"string","request_id":"string","status":"string",)"
            R"("summary":"string"}],"total":"integer"})");
  EXPECT_EQ(Rows(env).size(), 3u);
}
