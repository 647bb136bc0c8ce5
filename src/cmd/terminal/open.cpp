// vorn terminal open: starts or wakes the project's online container through
// the assistant service and records how to reach its exec daemon.
#include "cmd/commands.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "config/config.h"
#include "terminal/container.h"
#include "terminal/resource_lookup.h"
#include "text/text_util.h"

namespace cmd {
namespace {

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

codes::Error OpenFailed(std::string error, std::string hint = {}) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", std::move(error));
  if (!hint.empty()) d.set("hint", std::move(hint));
  return codes::New(codes::kTerminalOpenFailed, jsonv::Value(std::move(d)));
}

// The start failure, with a pointer to the balance when that is what failed.
codes::Error StartFailed(const std::string& error, const std::string& project) {
  if (error.find("余额不足") == std::string::npos) return OpenFailed(error);
  return OpenFailed(error, "当前项目 " + project + " 余额不足；请 vorn project detail --code " + project +
                               " 查看余额，或 vorn project switch --id <其他项目>");
}

RunResult Open(const Run& run) {
  if (auto a = RequireAuth(run.ctx, codes::kTerminalNotLoggedIn); !a) return a;
  config::Config& cfg = *run.ctx.config;
  if (auto p = RequireTerminalProject(cfg); !p) return p;
  auto call = PrepareAssistantCall(run.ctx);
  if (!call) return tl::unexpected(std::move(call.error()));
  const auto& [who, rc, zone] = *call;

  const std::string requested = run.command.GetString("resource_id");
  auto size = terminal::ResolveResourceID(rc, who.access_token, who.user_id, cfg.CurrentProject, zone, requested);
  if (!size) return tl::unexpected(codes::Error(std::move(size.error())));
  auto creds = rc.StartWorkspace(who.access_token, who.user_id, cfg.CurrentProject, zone, size->id);
  if (!creds) return tl::unexpected(StartFailed(creds.error(), cfg.CurrentProject));
  if (text::TrimSpace(creds->URL).empty() || text::TrimSpace(creds->Token).empty()) {
    return tl::unexpected(OpenFailed("start_workspace succeeded but execd url/token missing in response",
                                     "retry after workspace becomes ready"));
  }
  if (auto safe = terminal::CheckExecdURL(creds->URL); !safe) return tl::unexpected(OpenFailed(safe.error()));

  if (auto kept = terminal::RecordWorkspace(cfg, *creds, who.user_id); !kept) {
    return tl::unexpected(OpenFailed("save config: " + kept.error()));
  }
  if (auto saved = config::Save(cfg); !saved) return tl::unexpected(OpenFailed("save config: " + saved.error()));

  jsonv::Object out = jsonv::Object::Map();
  out.set("status", "ok");
  out.set("terminal_url", creds->URL);
  out.set("terminal_token", terminal::MaskSecret(creds->Token));
  out.set("terminal_task_id", creds->TaskID);
  out.set("terminal_workspace_id", creds->WorkspaceID);
  out.set("workspace_status", creds->Status);
  if (!text::TrimSpace(requested).empty()) {
    out.set("resource_id", size->id);
    if (!size->label.empty()) out.set("resource_label", size->label);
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
