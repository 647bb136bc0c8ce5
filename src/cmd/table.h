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

// --name/-n with `name_help`, and the paging flags.
void TableNameFlags(cli::FlagSet& f, const char* name_help);

// `table ls` (find false) and `table find` (find true: "*" and "?" in the
// name are wildcards).
RunResult RunTableList(const Run& run, bool find);

// The entry parameters: the name (required for info) and the paging pair.
std::vector<schema::Parameter> TableParameters(bool info);
// The list commands' output schema.
jsonv::Value TableListOutputSchema();

}  // namespace cmd
