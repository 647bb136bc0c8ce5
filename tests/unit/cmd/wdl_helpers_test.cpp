// The workflow commands' shared pieces: the y/N word reader, the batch
// table, and the workflow command declarations.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cmd/commands.h"
#include "cmd/workflow/helpers.h"
#include "schema/schema.h"

namespace {

// Blanks before the word are skipped, but not a line end: "\ny\n" gives an empty word, so pressing
// Enter is an answer of its own. Case is kept, and a trailing "\r" is not part of the word.
TEST(WdlConfirmWord, FirstWordOfTheLine) {
  struct Case {
    const char* input;
    const char* want;
  } cases[] = {
      {"y\n", "y"},       {"  yes\n", "yes"}, {"\tyes please\n", "yes"}, {"yes\r\n", "yes"},
      {"no", "no"},       {"\n", ""},         {"", ""},                  {"   \n", ""},
      {"\ny\n", ""},      {"YES\n", "YES"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    EXPECT_EQ(cmd::ReadWdlConfirmWord(in), c.want) << c.input;
  }
}

// If the rest of the line stayed in the stream, "extra" would be taken as the answer to the next
// question. At the end of input the word is empty.
TEST(WdlConfirmWord, ConsumesTheRestOfTheLine) {
  std::istringstream in("y extra words\nsecond\n");
  EXPECT_EQ(cmd::ReadWdlConfirmWord(in), "y");
  EXPECT_EQ(cmd::ReadWdlConfirmWord(in), "second");
  EXPECT_EQ(cmd::ReadWdlConfirmWord(in), "");
}

TEST(WdlBatchResultTable, RowsInOrderUncutAndCounted) {
  // Much longer than the other cells, so that any cut or wrapping would change the expected text.
  const std::string long_reason(150, 'x');
  std::ostringstream out;
  // Only the exact status "success" counts as a success: "SUCCESS" is shown and counted as Failed,
  // which gives 1 succeeded and 2 failed. The heading is put in capitals.
  cmd::RenderWdlBatchResultTable(out, "Task ID",
                                 {{"b", "success", "-"}, {"a", "SUCCESS", long_reason}, {"c", "failed", "why"}});
  // Each column as wide as its widest cell and one blank.
  auto line = [](const std::string& a, const std::string& b, const std::string& c) {
    // "TASK ID" and "Success" have 7 characters, hence 8 cells; the 150-character reason makes the
    // last column 151.
    return "|" + a + std::string(8 - a.size(), ' ') + "|" + b + std::string(8 - b.size(), ' ') + "|" + c +
           std::string(151 - c.size(), ' ') + "|\n";
  };
  const std::string rule = "+--------+--------+" + std::string(151, '-') + "+\n";
  EXPECT_EQ(out.str(), rule + line("TASK ID", "STATUS", "MESSAGE") + rule + line("b", "Success", "-") +
                           line("a", "Failed", long_reason) + line("c", "Failed", "why") + rule +
                           "\nTotal: 1 succeeded, 2 failed\n");

  // With no rows the rule under the heading and the closing rule meet, and the headings alone set
  // the widths: 2 + 1, 6 + 1 and 7 + 1.
  std::ostringstream empty;
  cmd::RenderWdlBatchResultTable(empty, "ID", {});
  EXPECT_EQ(empty.str(), "+---+-------+--------+\n|ID |STATUS |MESSAGE |\n+---+-------+--------+\n+---+-------+--------+\n"
                         "\nTotal: 0 succeeded, 0 failed\n");
}

// Every declared schema parameter is a flag of the command (or its positional
// argument, or the global --json), and no two flags share a shorthand.
TEST(WdlDeclarations, SchemaParametersMatchFlags) {
  struct Case {
    cmd::CommandDef def;
    const char* path;
    // Parameters that are not looked up among the command's own flags, such as "json" for cancel,
    // which is a global flag.
    std::set<std::string> positional;
  };
  const Case cases[] = {
      {cmd::WorkflowInfo(), "workflow info", {}},
      {cmd::WorkflowPlan(), "workflow plan", {}},
      {cmd::WorkflowCheckParameter(), "workflow check_parameter", {}},
      {cmd::WorkflowRun(), "workflow run", {}},
      {cmd::WorkflowTasks(), "workflow tasks", {}},
      {cmd::WorkflowTaskInfo(), "workflow task_info", {"task-id"}},
      {cmd::WorkflowTaskLog(), "workflow task_log", {"task-id"}},
      {cmd::WorkflowStart(), "workflow start", {"task-id"}},
      {cmd::WorkflowCancel(), "workflow cancel", {"json"}},
      {cmd::WorkflowRm(), "workflow rm", {}},
      {cmd::WorkflowEdit(), "workflow edit", {"id"}},
  };
  for (const auto& c : cases) {
    // The three functions are called or relied on below, and calling an empty one would throw, so
    // a missing one ends the test here.
    ASSERT_TRUE(c.def.flags && c.def.schema && c.def.run) << c.path;
    cli::FlagSet flags;
    c.def.flags(flags);
    std::set<std::string> shorthands;
    for (const auto& f : flags.All()) {
      if (f->shorthand.empty()) continue;
      // insert reports false for a letter already in the set, which is how a second flag with the
      // same shorthand is caught.
      EXPECT_TRUE(shorthands.insert(f->shorthand).second) << c.path << " -" << f->shorthand;
      // The set starts empty, so a single flag claiming -h would pass the duplicate check; it has
      // to be refused by itself.
      EXPECT_NE(f->shorthand, "h") << c.path;
    }
    schema::Spec s = c.def.schema();
    EXPECT_EQ(s.command, c.path);
    for (const auto& p : s.parameters) {
      // Checked in one direction: a schema parameter needs a flag, but a flag absent from the
      // schema is not reported.
      if (c.positional.count(p.name) > 0) continue;
      EXPECT_NE(flags.Lookup(p.name), nullptr) << c.path << " " << p.name;
    }
  }
}

}  // namespace
