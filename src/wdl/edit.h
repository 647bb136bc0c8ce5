#pragma once
// Editing one version of a workflow of the current project: find its row,
// check the user may edit it and the new version, read the version's detail
// and send the whole version back with the edits in one PUT.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "wdl/edit_params.h"

namespace client {
class Client;
}
namespace config {
struct Config;
}

namespace wdl {

// The server message speaks of a version ("version" in any case, or "版本").
bool IsWdlEditVersionAPIError(std::string_view msg);

// A failed detail request or save as the edit reports it, naming
// `identifier`: a refusal (exit code 4) 30603, a missing resource (exit code
// 5) 30601, HTTP 404 30601, HTTP 403 30603; without a server message the
// error unchanged; a message about versions 30607; any other message a new
// error of the same code. The new errors carry the message as `api_msg` (and
// as both detail messages for the last two).
codes::CliError MapWdlEditAPIError(const codes::CliError& err, const std::string& identifier,
                                   const std::string& version);

// The edit, made with the configuration's current project, zone, language
// and user. The result: id, name (the answer's), version (the edited one),
// status (the answer's, "active" when empty), message "编辑成功", then every
// other key of the PUT answer.
tl::expected<jsonv::Object, codes::CliError> RunWdlEdit(client::Client& c, const config::Config& cfg,
                                                        const EditParams& p);

// The message of a successful edit.
inline constexpr const char* kWdlEditDone = "编辑成功";

}  // namespace wdl
