/*
 * Checks the small text rules used around a container: the user name derived from a login, line
 * endings of shell scripts, counting and replacing matches for an edit, and reading a workspace's
 * status. All are functions of their arguments alone, so each test is a table of inputs and
 * results. Status text flows through two of them, first picked from the reply and then judged for
 * readiness.
 */
#include <gtest/gtest.h>

#include "jsonv/json.h"
#include "terminal/container.h"
#include "terminal/container_text.h"

namespace {

// The cut is at the first at sign, so "a@b@c" gives "a", and blanks are trimmed both from the
// login and from the part that is kept.
TEST(ContainerLinuxUsername, UserPartOfALoginName) {
  struct Case {
    const char* login;
    const char* want;
  } cases[] = {
      {"  alice@example.com ", "alice"},
      {"alice @example.com", "alice"},
      {"a@b@c", "a"},
      {"@example.com", "@example.com"},  // an at sign first: whole
      {" bob ", "bob"},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal::ContainerLinuxUsername(c.login), c.want) << c.login;
}

// The extension is compared without regard to case, and only a CR directly before a LF is removed:
// "a\r\n\rb\r" loses its first CR and keeps the other two.
TEST(NormalizeShellScriptLineEndings, OnlyShellScriptsLoseTheirCR) {
  struct Case {
    const char* path;
    const char* content;
    const char* want;
  } cases[] = {
      {"/work/d/run.SH", "a\r\nb\r\n", "a\nb\n"},
      {"/work/run.bash", "a\r\n\rb\r", "a\n\rb\r"},  // a lone CR stays
      {"/work/run.zsh", "\r\n\r\n", "\n\n"},
      {"/work/run.sh.txt", "a\r\n", "a\r\n"},
      {"/work/data.csv", "a\r\n", "a\r\n"},
      {"/work/Makefile", "a\r\n", "a\r\n"},
      {"/work/x.sh/data", "a\r\n", "a\r\n"},  // the extension of the last segment only
      {"run.sh", "a\r\n", "a\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::NormalizeShellScriptLineEndings(c.content, c.path), c.want) << c.path;
  }
}

// The search resumes after each match. In "aaa" the match at 0 uses two letters and leaves one, so
// "aa" counts once; in "aaaa" it matches at 0 and 2.
TEST(MatchCounts, NonOverlappingFromTheStart) {
  struct Case {
    const char* hay;
    const char* needle;
    const char* with;
    size_t count;
    const char* first;  // the single replacement
    const char* all;
  } cases[] = {
      {"aaa", "aa", "", 1, "a", "a"},
      {"aaaa", "aa", "b", 2, "baa", "bb"},
      {"foo bar foo baz foo", "foo", "x", 3, "x bar foo baz foo", "x bar x baz x"},
      {"abc", "d", "x", 0, "abc", "abc"},
      {"abab", "ab", "abab", 2, "ababab", "abababab"},  // replacements are not searched again
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::CountMatches(c.hay, c.needle), c.count) << c.hay;
    // With false only the first match changes, however many CountMatches reports.
    EXPECT_EQ(terminal::ReplaceMatches(c.hay, c.needle, c.with, false), c.first) << c.hay;
    EXPECT_EQ(terminal::ReplaceMatches(c.hay, c.needle, c.with, true), c.all) << c.hay;
  }
}

// A blank status gives way to workspace_status, but "starting" wins over a later "running". The
// text keeps its case, and readiness ignores it.
TEST(WorkspaceStatus, FirstNonBlankStatusAndWhatCountsAsReady) {
  struct Case {
    const char* data;
    const char* status;
    bool ready;
  } cases[] = {
      {R"({"status":"Running"})", "Running", true},
      {R"({"status":" READY "})", "READY", true},
      {R"({"status":"","workspace_status":"stopped"})", "stopped", false},
      {R"({"status":"starting","workspace_status":"running"})", "starting", false},
      {R"({})", "", false},  // no status: the gate lets it pass
  };
  for (const auto& c : cases) {
    auto v = jsonv::Parse(c.data);
    // The object is read below without a further check, so a bad table entry must stop here.
    ASSERT_TRUE(v && v->is_object());
    const std::string s = terminal::WorkspaceStatusString(v->as_object());
    EXPECT_EQ(s, c.status) << c.data;
    EXPECT_EQ(terminal::IsWorkspaceReady(s), c.ready) << c.data;
  }
}

}  // namespace
