// Cases below name only the fields that matter.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "history/recorder.h"
#include "history/store.h"
#include "dir_test.h"

namespace {

using history::FlagKind;
using history::FlagValue;
using history::RunRecord;

// The kind is not set here, so the string cases rely on a fresh FlagValue being a string flag.
FlagValue Str(std::string name, std::string v) {
  FlagValue f;
  f.name = std::move(name);
  f.string_value = std::move(v);
  return f;
}
FlagValue Int(std::string name, int64_t v) {
  FlagValue f;
  f.name = std::move(name);
  f.kind = FlagKind::Int;
  f.int_value = v;
  return f;
}
FlagValue Bool(std::string name, bool v) {
  FlagValue f;
  f.name = std::move(name);
  f.kind = FlagKind::Bool;
  f.bool_value = v;
  return f;
}
FlagValue Arr(std::string name, std::vector<std::string> v) {
  FlagValue f;
  f.name = std::move(name);
  f.kind = FlagKind::StringArray;
  f.array_value = std::move(v);
  return f;
}

// Flags are written in order of name and before the arguments, whatever order they were given in:
// output comes ahead of page-size in the first case. The flags debug, quiet, help, version and
// no-history leave no trace in the line, but schema does. For config set the key decides about the
// value: token and terminal_token hide it in any letter case, lang shows it.
TEST(BuildCommandString, Lines) {
  struct Case {
    RunRecord run;
    const char* want;
  } cases[] = {
      {{.command_path = "vorn project ls",
        .flags = {Int("page-size", 5), Str("output", "json"), Bool("debug", true), Bool("quiet", true)}},
       "vorn project ls --output json --page-size 5"},
      {{.command_path = "vorn project ls", .flags = {Bool("help", true)}}, "vorn project ls"},
      {{.command_path = "vorn project ls", .flags = {Bool("schema", true)}}, "vorn project ls --schema true"},
      {{.command_path = "vorn auth login", .args = {"pat_abcd"}}, "vorn auth login ****"},
      {{.command_path = "vorn login", .args = {"pat_abcd"}}, "vorn login ****"},
      {{.command_path = "vorn auth login", .flags = {Str("token", "pat_abcd")}}, "vorn auth login --token ****"},
      {{.command_path = "vorn auth login", .flags = {Str("token", "-starts-with-dash")}},
       "vorn auth login --token ****"},
      {{.command_path = "vorn config set", .args = {"terminal_token", "s3cret"}}, "vorn config set terminal_token ****"},
      {{.command_path = "vorn config set", .args = {"token", "s3cret"}}, "vorn config set token ****"},
      {{.command_path = "vorn config set", .args = {"lang", "en"}}, "vorn config set lang en"},
      {{.command_path = "vorn config set", .args = {"TOKEN", "s3cret"}}, "vorn config set TOKEN ****"},
      {{.command_path = "vorn config set", .args = {"Terminal_Token", "s3cret"}},
       "vorn config set Terminal_Token ****"},
      // Words that resolved to no command: every one masked.
      {{.command_path = "vorn auth", .args = {"logn", "vpat_x"}, .resolved = false}, "vorn auth **** ****"},
      {{.command_path = "vorn workflow run", .flags = {Str("version", "1.2"), Bool("no-history", false)}},
       "vorn workflow run"},
      {{.command_path = "vorn data ls", .flags = {Arr("tag", {"a", "b"}), Bool("recursive", false)}, .args = {"/Files"}},
       "vorn data ls --recursive false --tag [a,b] /Files"},
      {{.command_path = "vorn x", .flags = {Str("json", R"({"name":"n","password":"p w"})")}},
       R"(vorn x --json {"name":"n","password":"****"})"},
      {{.command_path = "vorn x", .flags = {Str("json", "@in.json")}}, "vorn x --json @in.json"},
      {{.command_path = "vorn x", .flags = {Str("json", R"({"token":"x",})")}}, "vorn x --json ****"},
  };
  // A JSON value keeps its shape and loses only the secret member. A value like @in.json names a
  // source and stays as it is, while text that does not parse, such as the one with a trailing
  // comma, is masked whole because a secret in it could not be located.
  for (const auto& c : cases) EXPECT_EQ(history::BuildCommandString(c.run), c.want) << c.want;
}

// A run counts as recordable unless something excludes it: no-history given as true, history
// switched off, the history command and its subcommands, __complete, or the bare root with a
// boolean version flag. A string flag named version on workflow run does not exclude it, and
// neither does no-history given as false.
TEST(ShouldRecord, Exclusions) {
  struct Case {
    RunRecord run;
    bool want;
  } cases[] = {
      {{.command_path = "vorn project ls"}, true},
      {{.command_path = "vorn project ls", .flags = {Bool("no-history", true)}}, false},
      {{.command_path = "vorn project ls", .flags = {Bool("no-history", false)}}, true},
      {{.command_path = "vorn project ls", .history_enabled = false}, false},
      {{.command_path = "vorn project ls", .history_enabled = true}, true},
      {{.command_path = "vorn history"}, false},
      {{.command_path = "vorn history ls"}, false},
      {{.command_path = "vorn history get", .args = {"x"}}, false},
      {{.command_path = "vorn", .flags = {Bool("version", true)}}, false},
      {{.command_path = "vorn workflow run", .flags = {Str("version", "2")}}, true},
      {{.command_path = "vorn"}, true},
      {{.command_path = "vorn __complete", .args = {"project", "l"}}, false},
      {{.command_path = "vorn completion bash"}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(history::ShouldRecord(c.run), c.want) << c.run.command_path;
}

TEST(BuildRow, Outcomes) {
  // Nothing but the command is set, so this also pins the defaults of a run: not failed, exit code
  // 0. The time stays empty in the row because Store::Add fills it in when it writes.
  RunRecord ok{.command_path = "vorn project ls"};
  auto row = history::BuildRow(ok, "req-1");
  EXPECT_EQ(row.request_id, "req-1");
  EXPECT_EQ(row.exit_code, 0);
  EXPECT_EQ(row.status, "success");
  EXPECT_EQ(row.summary, "ok");
  EXPECT_EQ(row.executed_at, "");
  EXPECT_EQ(row.output_snippet, "");

  // For a failed run the error text takes the place of the ok summary.
  RunRecord bad{.command_path = "vorn project ls", .failed = true, .exit_code = 5, .error_text = "Not logged in"};
  row = history::BuildRow(bad, "req-2");
  EXPECT_EQ(row.exit_code, 5);
  EXPECT_EQ(row.status, "failed");
  EXPECT_EQ(row.summary, "Not logged in");
}

class RecorderTest : public history_test::DirTest {};

TEST_F(RecorderTest, RecordsOrWarns) {
  // The folder h does not exist yet, so recording has to create it along with the database.
  const std::string db = Path("h/history.db");
  RunRecord run{.command_path = "vorn project ls", .flags = {Str("token", "abc")}};
  EXPECT_EQ(history::RecordRun(db, run, "req-1"), std::nullopt);
  // Scalar returns a single column, so the three values are joined into one text.
  EXPECT_EQ(Scalar(db, "SELECT command || '|' || status || '|' || summary FROM history"),
            "vorn project ls --token ****|success|ok");

  // Excluded runs do not even open the store.
  const std::string untouched = Path("never/history.db");
  RunRecord hist{.command_path = "vorn history ls"};
  // An empty result means either recorded or skipped, so only the missing folder proves that the
  // store was left alone.
  EXPECT_EQ(history::RecordRun(untouched, hist, "req-2"), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(Path("never")));

  std::ofstream(Path("garbage.db")) << std::string(4096, 'g');
  // A store that cannot be opened is reported as a warning text for the caller, with the store's
  // own message after the prefix.
  auto warning = history::RecordRun(Path("garbage.db"), run, "req-3");
  ASSERT_TRUE(warning);
  EXPECT_EQ(*warning, "failed to open history database: history: create table error: file is not a database");
}

// Twenty processes race to create the folder, the file and the schema, and then each adds one row
// under an id of its own. The parent opens no database before it forks, because a SQLite
// connection must not be carried into a child process.
TEST_F(RecorderTest, ParallelWritersLoseNoRow) {
  const std::string db = Path("cache/vorn/history.db");
  constexpr int kWriters = 20;
  std::vector<pid_t> pids;
  for (int i = 0; i < kWriters; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      RunRecord run{.command_path = "vorn project ls", .args = {std::to_string(i)}};
      auto warning = history::RecordRun(db, run, "req-" + std::to_string(i));
      // _exit ends the child here without exit handlers. Returning instead would let it carry on
      // with the test body and the remaining tests, and clean up the folder the other writers
      // still use. A check that failed in the child would not reach the parent, so the outcome
      // travels as the exit code.
      _exit(warning ? 1 : 0);
    }
    pids.push_back(pid);
  }
  // The parent collects its children before it counts, so no writer is still busy by then. The
  // exit code is read only after a normal exit, since it means nothing for a child killed by a
  // signal.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Scalar(db, "SELECT count(DISTINCT request_id) FROM history"), "20");
}

// Only a clear false turns history off. A missing key, a value that is no boolean, broken YAML, a
// list at the top level, an empty file and a missing file all leave it on.
TEST_F(RecorderTest, ReadHistoryEnabled) {
  struct Case {
    const char* yaml;
    bool want;
  } cases[] = {
      {"history_enabled: false\n", false},
      {"lang: en\nhistory_enabled: true\n", true},
      {"lang: en\n", true},
      {"history_enabled: maybe\n", true},
      {"history_enabled: [1, 2]\n", true},
      {"{{not yaml", true},
      {"- a\n- b\n", true},
      {"", true},
  };
  const std::string path = Path("config.yaml");
  for (const auto& c : cases) {
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the file is read.
    std::ofstream(path, std::ios::trunc) << c.yaml;
    EXPECT_EQ(history::ReadHistoryEnabled(path), c.want) << c.yaml;
  }
  EXPECT_TRUE(history::ReadHistoryEnabled(Path("missing.yaml")));

  std::ofstream(path, std::ios::trunc) << "history_enabled: true\n";
  // The variable wins over the true in the file. It belongs to the whole process, so it is unset
  // at the end to keep it from later tests.
  setenv("VORN_HISTORY_ENABLED", "false", 1);
  EXPECT_FALSE(history::ReadHistoryEnabled(path));
  std::ofstream(path, std::ios::trunc) << "lang: en\n";  // the variable needs the key in the file
  EXPECT_TRUE(history::ReadHistoryEnabled(path));
  unsetenv("VORN_HISTORY_ENABLED");
}

}  // namespace
