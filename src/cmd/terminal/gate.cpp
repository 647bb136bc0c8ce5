/*
 * Decides whether a command may work in the saved container, and builds the client for it.
 * RequireOpenTerminal first makes the checks that need only the config, then has
 * SyncWorkspaceStatus ask the assistant service, and decrypts the token last. The query also
 * updates the status held in the shared config, so passing the gate can change that config and its
 * saved file.
 */
#include "cmd/terminal/gate.h"

#include "cmd/command.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/token_crypto.h"
#include "tables/fixed_values.h"
#include "terminal/container.h"
#include "text/text_util.h"

namespace cmd {
namespace {

// Changes only a to z and leaves other bytes alone, so the result does not depend on the locale.
std::string UpperASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Asks the assistant service for the workspace's status, saves it and judges
// it. Nothing to do without a saved task id.
tl::expected<void, codes::Error> SyncWorkspaceStatus(const Context& ctx) {
  config::Config& cfg = *ctx.config;
  const std::string task_id(text::TrimSpace(cfg.TerminalTaskID));
  if (task_id.empty()) return {};
  auto call = PrepareAssistantCall(ctx);
  if (!call) return tl::unexpected(std::move(call.error()));
  auto data = call->rc.WorkspaceStatus(call->who.access_token, call->who.user_id, task_id);
  if (!data) return tl::unexpected(Fail(codes::kTerminalStatusFailed, data.error()));
  const std::string status = terminal::WorkspaceStatusString(*data);
  // Stored before it is judged, so a status that fails the test below is recorded too. An empty
  // status passes that test.
  cfg.TerminalWorkspaceStatus = status;
  // Best effort: another vorn process saving at the same moment holds the
  // file's lock, and the status is only a note for the next command.
  if (auto saved = config::Save(cfg); !saved) ctx.Warn("save workspace status: " + saved.error());
  if (!status.empty() && !terminal::IsWorkspaceReady(status)) {
    return tl::unexpected(FailWith(codes::kTerminalNotReady,
                                      {{"error", "container not ready (status=" + status + ")"},
                                       {"workspace_status", status}}));
  }
  return {};
}

}  // namespace

tl::expected<std::unique_ptr<terminal::ExecdClient>, codes::Error> RequireOpenTerminal(const Context& ctx) {
  const config::Config& cfg = *ctx.config;
  if (text::TrimSpace(cfg.TerminalURL).empty() || text::TrimSpace(cfg.TerminalToken).empty()) {
    return tl::unexpected(Fail(codes::kTerminalNotOpen, "terminal_url/token empty"));
  }
  // This check comes before the network query, so a container of another project is refused
  // without asking the service. The current project is trimmed and lowercased for the comparison:
  // " ABC " compares as "abc". When either side is empty there is nothing to compare and the check
  // is passed over.
  const std::string session_project = tables::TerminalURLProjectCode(cfg.TerminalURL);
  const std::string current = text::LowerASCII(text::TrimSpace(cfg.CurrentProject));
  if (!session_project.empty() && !current.empty() && session_project != current) {
    const std::string upper = UpperASCII(session_project);
    return tl::unexpected(FailWith(
        codes::kTerminalOtherProject,
        {{"error", "saved container belongs to project " + upper + ", current project is " + cfg.CurrentProject},
         {"session_project", upper},
         {"current_project", cfg.CurrentProject}}));
  }
  if (auto synced = SyncWorkspaceStatus(ctx); !synced) return tl::unexpected(std::move(synced.error()));
  // The config holds the token in its stored form; only the decrypted copy goes to the client, and
  // a token that cannot be decrypted is reported as a terminal that is not open.
  auto token = config::DecryptToken(cfg.TerminalToken);
  if (!token) return tl::unexpected(Fail(codes::kTerminalNotOpen, token.error()));
  return terminal::NewExecdClient(cfg.TerminalURL, *token);
}

}  // namespace cmd
