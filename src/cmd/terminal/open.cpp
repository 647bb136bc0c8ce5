// vorn terminal open: starts or wakes the project's online container through
// the assistant service and records how to reach its exec daemon.
#include "cmd/commands.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "terminal/container.h"
#include "terminal/session.h"
#include "text/text_util.h"

namespace cmd {
namespace {

// Starts a session for the current project and prints how it can be reached. Open makes sure of
// login and project, prepares the assistant call, and leaves the start itself to StartSession,
// which receives the config along with the identity, client and zone from that call. What follows
// only shapes the result for output. TerminalOpen binds Open to its single optional flag.
constexpr const char* kLong =
    "Start or wake the Kivu workspace for the current project.\n"
    "Writes terminal_url, terminal_token, terminal_task_id, terminal_workspace_id into ~/.vorn/config.yaml.\n\n"
    "Examples:\n"
    "  vorn terminal open\n"
    "  vorn terminal open --output json";

std::vector<FlagDef> Defs() {
  return {{.name = "resource_id",
           .help = "[optional] Container spec id (from ls_resource)",
           .description = "Container spec id (from ls_resource)"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal open",
          .description = "Open an online container and write url / pod token to config",
          .parameters = Parameters(Defs())};
}

RunResult Open(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kTerminalNotLoggedIn));
  config::Config& cfg = *run.ctx.config;
  VORN_TRY(RequireTerminalProject(cfg));
  VORN_TRY_ASSIGN(const AssistantCall call, PrepareAssistantCall(run.ctx));
  // These names refer into `call`, which must therefore live as long as they are used; the same
  // holds for `creds` and `size`, which refer into `started`.
  const auto& [who, rc, zone] = call;

  // Passed on exactly as typed, and empty when the flag is not given; trimming is applied only in
  // the test further down.
  const std::string requested = run.command.GetString("resource_id");
  VORN_TRY_ASSIGN(const terminal::StartedSession started, terminal::StartSession(cfg, rc, who, zone, requested));
  const auto& [creds, size] = started;

  jsonv::Object out = jsonv::Object::Map();
  out.set("status", "ok");
  out.set("terminal_url", creds.URL);
  // The output can end up in logs or on a shared screen, so it carries the masked form and not the
  // token itself.
  out.set("terminal_token", terminal::MaskSecret(creds.Token));
  out.set("terminal_task_id", creds.TaskID);
  out.set("terminal_workspace_id", creds.WorkspaceID);
  out.set("workspace_status", creds.Status);
  // The size is reported only when one was asked for; a value of blanks alone counts as not asked.
  // The label is left out when it is empty.
  if (!text::TrimSpace(requested).empty()) {
    out.set("resource_id", size.id);
    if (!size.label.empty()) out.set("resource_label", size.label);
  }
  return Emit(run, jsonv::Value(std::move(out)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalOpen() {
  return {.use = "open",
          .short_help = "Open/wake the online container and save url + pod token",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // positional words are accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Open};
}

}  // namespace cmd
