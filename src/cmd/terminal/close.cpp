// vorn terminal close: closes the recorded container (or, with --force, the
// project's running one) on the assistant service and clears the local
// terminal_* keys whatever the service answered.
#include <optional>

#include "cmd/commands.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/terminal_session.h"
#include "terminal/container.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Close the container recorded in ~/.vorn/config.yaml and clear the local terminal_* fields.\n\n"
    "With no recorded session only local state is cleared. Ruzivar can only resolve a\n"
    "workspace id by starting one, so --force is required to close a container that\n"
    "this CLI did not open (for example one started from the web console).\n\n"
    "Examples:\n"
    "  vorn terminal close\n"
    "  vorn terminal close --force";

std::vector<FlagDef> Defs() {
  return {{.name = "force",
           .kind = FlagKind::Bool,
           .help = "[optional] Resolve the running workspace via Ruzivar when no session is recorded locally (may "
                   "start a container)",
           .description = "When no local session record exists, query Ruzivar for running containers and close them "
                          "(may start a container)",
           .schema_default = jsonv::Value(false)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal close",
          .description = "Close the online container and clear url / pod token from config",
          .parameters = Parameters(Defs())};
}

// Closes on the service; the outcome is the close's error text, if any. A
// failure before anything was sent (no project, no identity) is the
// unexpected value: then nothing is cleared.
tl::expected<std::optional<std::string>, codes::Error> CloseRemote(const Run& run, bool recorded) {
  const config::Config& cfg = *run.ctx.config;
  if (!recorded) {
    if (auto p = RequireTerminalProject(cfg); !p) return tl::unexpected(std::move(p.error()));
  }
  auto call = PrepareAssistantCall(run.ctx);
  if (!call) return tl::unexpected(std::move(call.error()));
  const auto& [who, rc, zone] = *call;
  if (recorded) {
    auto closed = rc.CloseWorkspace(who.access_token, who.user_id, cfg.TerminalTaskID, cfg.TerminalWorkspaceID, zone);
    if (!closed) return closed.error();
    return std::nullopt;
  }
  auto closed = rc.CloseRunningWorkspace(who.access_token, who.user_id, cfg.CurrentProject, zone);
  if (!closed) return closed.error();
  return closed->error;
}

RunResult Close(const Run& run) {
  if (auto a = RequireAuth(run.ctx, codes::kTerminalNotLoggedIn); !a) return a;
  config::Config& cfg = *run.ctx.config;
  const bool recorded = terminal::ContainerRecorded(cfg);
  const bool remote = recorded || run.command.GetBool("force");

  std::optional<std::string> remote_error;
  if (remote) {
    auto outcome = CloseRemote(run, recorded);
    if (!outcome) return tl::unexpected(std::move(outcome.error()));
    remote_error = std::move(*outcome);
  }
  config::ClearTerminalSession(cfg);
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kTerminalCloseFailed, "save config: " + saved.error()));
  }
  if (remote_error) {
    jsonv::Object d = jsonv::Object::Map();
    d.set("error", *remote_error);
    d.set("hint", "local terminal_* config cleared");
    return tl::unexpected(codes::Error(codes::New(codes::kTerminalCloseFailed, jsonv::Value(std::move(d)))));
  }

  jsonv::Object out = jsonv::Object::Map();
  out.set("status", "ok");
  out.set("message", remote ? "container closed"
                            : "no recorded container; local terminal_* config cleared (use --force to close a "
                              "container opened elsewhere)");
  out.set("closed_remote", remote);
  return Emit(run, jsonv::Value(std::move(out)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalClose() {
  return {.use = "close",
          .short_help = "Close the online container and clear url + pod token",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // positional words are accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Close};
}

}  // namespace cmd
