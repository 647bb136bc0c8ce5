#pragma once
// The online container's session as the configuration keeps it: started and
// recorded (StartSession), closed and forgotten (CloseSession), and the gate
// of every command that works inside the container (OpenSession).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "terminal/execd.h"
#include "terminal/identity.h"
#include "terminal/resource_lookup.h"
#include "terminal/ruzivar_client.h"

namespace config {
struct Config;
}

namespace terminal {

// The user's identity, asked for only when a request to the assistant
// service needs it; its error is handed back unchanged.
using IdentityLookup = std::function<tl::expected<Identity, codes::CliError>()>;

// A problem that does not stop the command, for the user's eyes.
using WarnFunc = std::function<void(const std::string&)>;

// The gate: a container saved by `terminal open`, of the current project,
// whose workspace the assistant service reports ready (or reports no status
// for); then a client of the container's exec daemon. Errors:
// 83006 without a saved url or token (or a token that cannot be read), 83012
// for another project's container, and, when a task id is saved, the
// identity's error, 83014 when the status query fails and 83013 when the
// workspace is not ready. The status reported is saved to the configuration
// file best effort (a failed save is a warning).
tl::expected<std::unique_ptr<ExecdClient>, codes::CliError> OpenSession(config::Config& cfg,
                                                                       const IdentityLookup& identity,
                                                                       const WarnFunc& warn);

// 83003 when current_project is blank.
tl::expected<void, codes::CliError> RequireProject(const config::Config& cfg);

// Closes the recorded container on the assistant service (or, with `force`
// and none recorded, the project's running one) and clears the local
// terminal_* keys whatever the service answered; true when the service was
// asked. A failure before anything is sent leaves the keys as they are: 83003
// without a recorded container and with a blank project, the identity's
// error. Afterwards 83005 when the keys cannot be saved, else when the
// service's close failed (the keys are cleared by then).
tl::expected<bool, codes::CliError> CloseSession(config::Config& cfg, bool force, const IdentityLookup& identity);

// A container started or woken by StartSession.
struct StartedSession {
  WorkspaceCreds creds;
  ChosenResource size;  // empty when no size was asked for
};

// Starts or wakes the current project's container of the `requested` size
// (blank: the service's choice) and records it in the configuration file.
// Errors: the size lookup's, and 83004 when the start fails (with a pointer
// to the balance when that is what failed), when its answer lacks the exec
// daemon's url or token, when the url is not safe to send the token to, or
// when the record cannot be kept or saved.
tl::expected<StartedSession, codes::CliError> StartSession(config::Config& cfg, const RuzivarClient& rc,
                                                           const Identity& who, std::string_view zone,
                                                           std::string_view requested);

}  // namespace terminal
