#pragma once
// The one workflow of the current project that a user names by ID or exact
// name, whether it has a version, and the errors the delete and edit
// commands report when it is missing or the service refuses.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace wdl {

// The row of the project's workflow list that `identifier` names: one GET
// of the list with `ids` (an ID) or with `name`, `project` and `accurate`
// "true" (a name). Errors: 30001 when nothing matches, also when the one row
// answered is not the one named (its `id` differs from the ID, ASCII case
// ignored, or its `name` from the name); 30004 when several rows match; a
// failed request or answer as MapWdlRmAPIError maps it.
tl::expected<jsonv::Object, codes::CliError> ResolveWdlRmRow(client::Client& c, const std::string& project,
                                                             const std::string& identifier, bool by_id);

// Some object of the row's `version_list` has `version` (as text) equal to
// `version`, byte for byte.
bool WdlRowHasVersion(const jsonv::Object& row, std::string_view version);

// 30001 "Workflow <id> not found".
codes::CliError WdlRmNotFoundErr(const std::string& identifier);
// 30001 "Workflow <id> version <v> not found", with reason "version_not_found".
codes::CliError WdlRmVersionNotFoundErr(const std::string& identifier, const std::string& version);

// A failed look-up or deletion as the delete command reports it: a plain
// error (an undecodable answer) is not found; a message about a protected
// workflow 30005; a refusal (exit code 4 or HTTP 403) 30003; a missing
// resource (exit code 5 or HTTP 404) not found; anything else unchanged.
codes::CliError MapWdlRmAPIError(const codes::Error& err, const std::string& identifier);

}  // namespace wdl
