#pragma once
// What the container commands share before they talk to the assistant
// service or to the container: the project check, the user's identity, a
// client and the zone, and the gate of the container's exec daemon.
#include <memory>
#include <string>

#include <tl/expected.hpp>

#include "auth/terminal_identity.h"
#include "cmd/context.h"
#include "terminal/execd.h"
#include "terminal/ruzivar_client.h"
#include "terminal/session.h"

namespace cmd {

struct AssistantCall {
  auth::TerminalIdentity who;
  terminal::RuzivarClient rc;
  std::string zone;  // of the current region
};

// 83003 when current_project is blank.
tl::expected<void, codes::Error> RequireTerminalProject(const config::Config& cfg);

// The identity of the context's login, for the terminal library to ask for
// when it needs it.
terminal::IdentityLookup IdentityOf(const Context& ctx);

// The identity (its error unchanged), a client over the configuration and the
// zone code of the current region.
tl::expected<AssistantCall, codes::Error> PrepareAssistantCall(const Context& ctx);

// The exec daemon of the saved container once terminal::OpenSession lets the
// command in; a failed save of the workspace status is a warning.
tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx);

}  // namespace cmd
