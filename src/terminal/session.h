#pragma once
// The gate of every command that works inside the online container: a
// container saved by `terminal open`, of the current project, whose workspace
// the assistant service reports ready (or reports no status for). It hands
// out a client of the container's exec daemon.
#include <functional>
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "terminal/execd.h"
#include "terminal/identity.h"

namespace config {
struct Config;
}

namespace terminal {

// The user's identity, asked for only when the workspace status must be
// queried; its error is handed back unchanged.
using IdentityLookup = std::function<tl::expected<Identity, codes::CliError>()>;

// A problem that does not stop the command, for the user's eyes.
using WarnFunc = std::function<void(const std::string&)>;

// 83006 without a saved url or token (or a token that cannot be read), 83012
// for another project's container, and, when a task id is saved, the
// identity's error, 83014 when the status query fails and 83013 when the
// workspace is not ready. The status reported is saved to the configuration
// file best effort (a failed save is a warning).
tl::expected<std::unique_ptr<ExecdClient>, codes::CliError> OpenSession(config::Config& cfg,
                                                                       const IdentityLookup& identity,
                                                                       const WarnFunc& warn);

}  // namespace terminal
