// vorn terminal close: closes the recorded container (or, with --force, the
// project's running one) on the assistant service and clears the local
// terminal_* keys whatever the service answered.
#include "cmd/commands.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"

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

// The one definition of --force, read by both Flags and Spec. The schema default of false is
// stated here for the parameter entry.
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

// Checks the login, lets CloseSession do the closing and the local clearing, then reports which of
// the two cases happened.
RunResult Close(const Run& run) {
  // Must come first: when it fails, CloseSession is not reached and the recorded session stays as
  // it was.
  VORN_TRY(RequireAuth(run.ctx, codes::kTerminalNotLoggedIn));
  // IdentityOf passes a lookup, not an identity, so the identity is resolved only if CloseSession
  // asks for it. An error returns here, before any result is emitted.
  VORN_TRY_ASSIGN(const bool remote,
                  terminal::CloseSession(*run.ctx.config, run.command.GetBool("force"), IdentityOf(run.ctx)));

  // Status is "ok" and the exit code 0 even when no container was closed; a script has to read
  // closed_remote to tell the two cases apart.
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
