// The command history end to end: the rows the real binary leaves in
// ~/.cache/vorn/history.db and the runs it leaves out (`vorn history ls|get`:
// history_commands_test.cpp).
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
#include "history_e2e.h"
#include "jsonv/json.h"
#include "support/vorn_process.h"

namespace fs = std::filesystem;
using testsupport::RunResult;
using testsupport::VornEnv;

using namespace historytest;

namespace {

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
