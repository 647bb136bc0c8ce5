/*
 * Runs real shell scripts through platform::RunChild and checks the lines delivered, the way the
 * child ended, its surroundings and the failures to start it. Shell passes a script to /bin/sh and
 * gathers each delivered line in a Seen, which the tests then read one stream at a time. A child
 * that ran gives a ChildEnd even when it failed or was killed; a ChildError stands for one that
 * never started. The ExecutableSearch tests cover the checks on paths and folders, using files
 * made in a temporary directory.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Stream;

// Holds the lines of both streams in the order they were delivered. Of filters out one stream and
// keeps its order, so the tests do not depend on how the two interleave.
struct Seen {
  std::vector<std::pair<Stream, std::string>> lines;
  std::vector<std::string> Of(Stream s) const {
    std::vector<std::string> out;
    for (const auto& [stream, line] : lines) {
      if (stream == s) out.push_back(line);
    }
    return out;
  }
};

// Runs `script` with /bin/sh in `dir`.
tl::expected<platform::ChildEnd, platform::ChildError> Shell(const std::string& script, Seen& seen,
                                                            const std::string& dir = "/",
                                                            std::stop_token stop = {}) {
  return platform::RunChild({.program = "/bin/sh", .args = {"-c", script}, .dir = dir},
                            [&seen](Stream s, std::string_view line) { seen.lines.emplace_back(s, std::string(line)); },
                            stop);
}

using Lines = std::vector<std::string>;

// How a stream's bytes become lines: "\n" ends a line and takes one "\r"
// before it; the last line needs no "\n"; a line that does not fit 1 MiB
// with its line end ends the delivery of its stream, not of the other.
TEST(ChildProcess, LinesOfEachStream) {
  const std::string fits(platform::kMaxChildLineBytes - 1, 'x');  // with its "\n": exactly 1 MiB
  // In the "one byte more" row, 1048576 letters and a LF make 1048577 bytes: the line is dropped,
  // and so is "next" behind it, while "e" on the other stream arrives. Without a LF the same
  // 1048576 letters are dropped too, since the limit leaves room for a line end. In the last row
  // the child must still be read after delivery stops, or it would block on a full pipe and never
  // print "after".
  struct Case {
    const char* label;
    std::string script;
    Lines out, err;
  } cases[] = {
      {"CR LF and a last line without LF", "printf 'a\\r\\nb'", {"a", "b"}, {}},
      {"empty lines and a lone CR kept", "printf '\\n\\nx\\r\\r\\ny\\rz\\n'", {"", "", "x\r", "y\rz"}, {}},
      {"both streams", "printf 'o1\\no2\\n'; printf 'e1\\n' >&2", {"o1", "o2"}, {"e1"}},
      {"a line of 1 MiB with its LF", "head -c " + std::to_string(fits.size()) + " /dev/zero | tr '\\0' x; printf '\\nnext\\n'",
       {fits, "next"}, {}},
      {"one byte more ends only its stream",
       "head -c " + std::to_string(fits.size() + 1) + " /dev/zero | tr '\\0' x; printf '\\nnext\\n'; printf 'e\\n' >&2",
       {}, {"e"}},
      {"a last line of 1 MiB without LF", "head -c " + std::to_string(fits.size() + 1) + " /dev/zero | tr '\\0' x", {}, {}},
      {"a long line past the limit is read to the end", "head -c 3000000 /dev/zero; printf 'after\\n' >&2", {}, {"after"}},
  };
  for (const auto& c : cases) {
    Seen seen;
    auto end = Shell(c.script, seen);
    ASSERT_TRUE(end) << c.label << ": " << end.error().text;
    EXPECT_TRUE(end->Success()) << c.label << ": " << end->Text();
    EXPECT_EQ(seen.Of(Stream::Out), c.out) << c.label;
    EXPECT_EQ(seen.Of(Stream::Err), c.err) << c.label;
  }
}

TEST(ChildProcess, HowItEnded) {
  // The script signals its own shell through $$, so it is the direct child that dies and the
  // signal shows in its end instead of an exit status.
  struct Case {
    const char* script;
    bool success;
    const char* text;
  } cases[] = {
      {"exit 0", true, "exit status 0"},
      {"printf 'x\\n'; exit 3", false, "exit status 3"},
      {"kill -KILL $$", false, "signal: killed"},
      {"kill -TERM $$", false, "signal: terminated"},
  };
  for (const auto& c : cases) {
    Seen seen;
    auto end = Shell(c.script, seen);
    ASSERT_TRUE(end) << c.script;
    EXPECT_EQ(end->Success(), c.success) << c.script;
    EXPECT_EQ(end->Text(), c.text) << c.script;
    EXPECT_FALSE(end->stopped_by_caller) << c.script;
  }
}

TEST(ChildProcess, RunsInItsFolderWithStdinEmptyAndNoSecrets) {
  testsupport::TempDir dir;
  testsupport::ScopedEnv pat("VORN_PAT", "pat-secret");
  testsupport::ScopedEnv key("VORN_MASTER_KEY", "key-secret");
  testsupport::ScopedEnv json("VORN_JSON_PARAM", "{}");
  testsupport::ScopedEnv shell("VORN_SHELL_PASSPHRASE", "pass");
  testsupport::ScopedEnv token("VORN_TOKEN", "token-secret");
  testsupport::ScopedEnv terminal_token("VORN_TERMINAL_TOKEN", "terminal-secret");
  // None of vorn's own variables passes, secret or not; others' do.
  testsupport::ScopedEnv own("VORN_OTHER_SETTING", "dropped");
  // This name contains VORN_ without starting with it, so it passes and the grep below still finds
  // it: the filter looks at the start of a name.
  testsupport::ScopedEnv other("MY_VORN_SETTING", "kept");
  const fs::path before = fs::current_path();
  Seen seen;
  // wc -c reads standard input to its end and prints 0, so the child gets an input that is at its
  // end at once instead of waiting on vorn's own. pwd -P resolves links, which is why the expected
  // folder is made canonical too.
  auto end = Shell("pwd -P; wc -c; env | grep 'VORN_' | sort", seen, dir.path().string());
  ASSERT_TRUE(end);
  EXPECT_EQ(seen.Of(Stream::Out), (Lines{fs::canonical(dir.path()).string(), "0", "MY_VORN_SETTING=kept"}));
  EXPECT_EQ(fs::current_path(), before) << "vorn's own folder never changes";
}

TEST(ChildProcess, StopKillsTheChild) {
  std::stop_source stop;
  // The stop is requested before the child is started, so the test needs no timing; a stop that
  // was missed would show as a 30 second wait. The outcome is still a ChildEnd, marked as stopped
  // by the caller.
  stop.request_stop();
  Seen seen;
  auto end = Shell("sleep 30", seen, "/", stop.get_token());
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->stopped_by_caller);
  EXPECT_FALSE(end->Success());
}

TEST(ChildProcess, StartFailures) {
  Seen seen;
  // No line handler is given, as a program that cannot be started has no output.
  auto missing = platform::RunChild({.program = "/nonexistent/tool", .args = {}, .dir = "/"}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().step, platform::ChildError::Step::Start);
  EXPECT_EQ(missing.error().text, "No such file or directory");
  // /bin/sh itself exists here, so the folder alone makes the start fail.
  auto no_dir = Shell("exit 0", seen, "/nonexistent/folder");
  ASSERT_FALSE(no_dir);
  EXPECT_EQ(no_dir.error().step, platform::ChildError::Step::Start);
}

class ExecutableSearch : public testsupport::TempDirTest {
 protected:
  std::string Tool(const std::string& rel, unsigned mode) { return Write(rel, "#!/bin/sh\n", mode); }
};

TEST_F(ExecutableSearch, IsExecutableFile) {
  fs::create_directories(Path("dir"));
  // Mode 0601 lets others execute the file but not its owner, and it still counts. A directory
  // does not, although its execute bits are normally set.
  struct Case {
    std::string path;
    bool want;
  } cases[] = {
      {Tool("owner", 0700), true}, {Tool("others", 0601), true}, {Tool("plain", 0644), false},
      {Path("dir"), false},        {Path("missing"), false},      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::IsExecutableFile(c.path), c.want) << c.path;
}

// Only absolute entries are searched: a relative or empty one would name a
// folder relative to wherever vorn runs.
TEST_F(ExecutableSearch, FindExecutable) {
  const std::string a = Tool("a/tool", 0755);
  const std::string b = Tool("b/tool", 0755);
  // A tool without an execute bit and, below, a folder named tool: the search must pass over both
  // and go on to the next entry.
  Tool("plain/tool", 0644);
  fs::create_directories(Path("d/tool"));
  // This leads to the folder that does hold the tool, so finding nothing through it shows that the
  // entry was skipped, not searched in vain.
  const std::string rel_a = fs::relative(Path("a"), fs::current_path()).string();
  ASSERT_FALSE(rel_a.starts_with('/'));
  // The first match wins when both folders have the tool. A trailing "/" on an entry does not
  // double the separator in the result, and "::" is an empty entry, skipped like the relative one
  // before it.
  struct Case {
    std::string search_path;
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {Path("a") + ":" + Path("b"), "tool", a},
      {Path("plain") + ":" + Path("d") + ":" + Path("b") + "/", "tool", b},
      {rel_a + "::" + Path("b"), "tool", b},
      {rel_a, "tool", std::nullopt},
      {"", "tool", std::nullopt},
      {Path("a"), "a/tool", std::nullopt},
      {Path("a"), "other", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FindExecutable(c.name, c.search_path), c.want) << c.search_path << " " << c.name;
  }
}

// The error here is a plain string made of the call, the path and the system's reason, unlike the
// ChildError of RunChild, which names a step.
TEST_F(ExecutableSearch, CheckEnterable) {
  fs::create_directories(Path("dir"));
  Write("file", "x");
  EXPECT_TRUE(platform::CheckEnterable(Path("dir")));
  auto file = platform::CheckEnterable(Path("file"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), "chdir " + Path("file") + ": Not a directory");
  auto missing = platform::CheckEnterable(Path("gone"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "chdir " + Path("gone") + ": No such file or directory");
}

}  // namespace
