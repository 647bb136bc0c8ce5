#pragma once
// The gate of every command that works inside the online container: a
// container saved by `terminal open`, of the current project, whose workspace
// the assistant service reports ready (or reports no status for). It hands
// out a client of the container's exec daemon.
#include <memory>

#include <tl/expected.hpp>

#include "cmd/context.h"
#include "terminal/execd.h"

namespace cmd {

// 83006 without a saved url or token (or a token that cannot be read), 83012
// for another project's container, and, when a task id is saved, the
// identity's 83002/83011, 83014 when the status query fails and 83013 when
// the workspace is not ready. The status reported is saved best effort (a
// failed save is a warning).
tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx);

}  // namespace cmd
