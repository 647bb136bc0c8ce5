#pragma once
// What the server-side table commands (table ls, find, info) share.
#include <string>
#include <vector>

#include "cmd/command.h"

namespace client {
class Client;
}

namespace cmd {

// The login, then the current project; checked in the order the user sees
// their failures.
struct TableSession {
  std::string project;
  client::Client* client = nullptr;
};
tl::expected<TableSession, codes::Error> OpenTableSession(const Context& ctx, int auth_code);

// --name/-n (required for info) and the paging pair.
std::vector<FlagDef> TableDefs(bool info);

// The texts of one of the two list commands.
struct TableListTexts {
  const char* use;
  const char* short_help;
  const char* long_help;
  const char* description;  // of the schema entry
};
// `table ls` (find false: the name filters by containment) and `table find`
// (find true: "*" and "?" in the name are wildcards).
CommandDef TableListCommand(const TableListTexts& texts, bool find);

}  // namespace cmd
