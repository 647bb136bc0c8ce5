#include "codes/own_rows.h"

#include <gtest/gtest.h>

#include "codes/cli_error.h"

namespace {

// An answer code selects a registry row among the rows of the command that
// asked (and the two not-logged-in answers of every command); any other
// code takes the fallback row of the request's module under its own number.
TEST(OwnRows, AnAnswerCodeSelectsOnlyTheCommandsOwnRows) {
  struct Case {
    const char* command;
    int api_code;
    const char* module;
    int cli_code;
    int exit_code;
  } cases[] = {
      {"data rm", 10201, "data", 10201, 4},
      {"data rm", 10601, "data", 10099, 7},  // a refused copy batch is no refused deletion
      {"data copy", 10601, "data", 10601, 2},
      {"data copy", 10609, "data", 10609, 8},
      {"region switch", 10609, "project", 40099, 7},  // another's time-out: not retried
      {"region switch", 41001, "project", 40099, 7},
      {"project switch", 41001, "project", 41001, 5},
      {"data upload", 5001, "data", 10001, 5},
      {"table ls", 1501, "data", 11202, 5},
      {"data ls", 401, "data", 60098, 3},      // not logged in, whoever asked
      {"workflow ls", 60001, "workflow", 60001, 3},
      {"data ls", 60003, "data", 10099, 7},    // a login failure is the login's
      {"login", 60003, "auth", 60003, 3},
      {"auth login", 60003, "auth", 60003, 3},
      {"config show", 90003, "", 99999, 7},     // a command owning no row
      {"no such command", 10201, "data", 10099, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.api_code));
    const codes::Entry e = codes::MapAPI(c.api_code, c.module, codes::CommandAnswerCodes(c.command));
    EXPECT_EQ(e.cli_code, c.cli_code);
    EXPECT_EQ(e.exit_code, c.exit_code);
    EXPECT_EQ(e.api_code, c.api_code);
  }
}

// Every row a command owns is a registry row: a span that names no row is
// a slip in the table.
TEST(OwnRows, EverySpanHoldsRegistryRows) {
  for (std::string_view command : codes::CommandsOwningRows()) {
    for (const codes::CodeSpan& s : codes::CommandAnswerCodes(command)) {
      EXPECT_LE(s.first, s.last) << command;
      EXPECT_NE(codes::FindByAPICode(s.first), nullptr) << command << " " << s.first;
      EXPECT_NE(codes::FindByAPICode(s.last), nullptr) << command << " " << s.last;
    }
  }
}

}  // namespace
