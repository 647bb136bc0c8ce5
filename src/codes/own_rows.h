#pragma once
// Which registry rows a server's answer code may select. The platform's
// answer codes share their numbers with the program's own rows, and one
// number means something else to each command (10601 is a refused copy
// batch, not a refused deletion): an answer code selects a registry row only
// among the rows of the command that sent the request, and else falls to the
// module's fallback row like a code the registry lacks. Two rows are every
// command's: the platform's answers that the sign-in is missing (401, 60001).
#include <span>
#include <string_view>

namespace codes {

// The answer (API) codes first to last.
struct CodeSpan {
  int first;
  int last;
};
using OwnCodes = std::span<const CodeSpan>;

// The answer codes whose rows belong to `command`, its path below the root
// ("data rm", "login"); none for a command that owns no row.
OwnCodes CommandAnswerCodes(std::string_view command);
// The commands that own rows, in path order (tests check them against the tree).
std::span<const std::string_view> CommandsOwningRows();
// Whether an answer code may select its registry row for a command owning `own`.
bool SelectsOwnRow(int api_code, OwnCodes own);

}  // namespace codes
