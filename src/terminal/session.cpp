#include "terminal/session.h"

#include "codes/names.h"
#include "config/config.h"
#include "config/token_crypto.h"
#include "tables/fixed_values.h"
#include "terminal/container.h"
#include "terminal/ruzivar_client.h"
#include "text/text_util.h"

namespace terminal {
namespace {

codes::CliError Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

std::string UpperASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// Asks the assistant service for the workspace's status, saves it and judges
// it. Nothing to do without a saved task id.
tl::expected<void, codes::CliError> SyncWorkspaceStatus(config::Config& cfg, const IdentityLookup& identity,
                                                        const WarnFunc& warn) {
  const std::string task_id(text::TrimSpace(cfg.TerminalTaskID));
  if (task_id.empty()) return {};
  auto who = identity();
  if (!who) return tl::unexpected(std::move(who.error()));
  auto data = NewRuzivarClient(&cfg).WorkspaceStatus(who->access_token, who->user_id, task_id);
  if (!data) return tl::unexpected(Fail(codes::kTerminalStatusFailed, data.error()));
  const std::string status = WorkspaceStatusString(*data);
  cfg.TerminalWorkspaceStatus = status;
  // Best effort: another vorn process saving at the same moment holds the
  // file's lock, and the status is only a note for the next command.
  if (auto saved = config::Save(cfg); !saved) warn("save workspace status: " + saved.error());
  if (!status.empty() && !IsWorkspaceReady(status)) {
    jsonv::Object d = jsonv::Object::Map();
    d.set("error", "container not ready (status=" + status + ")");
    d.set("workspace_status", status);
    return tl::unexpected(codes::New(codes::kTerminalNotReady, jsonv::Value(std::move(d))));
  }
  return {};
}

}  // namespace

tl::expected<std::unique_ptr<ExecdClient>, codes::CliError> OpenSession(config::Config& cfg,
                                                                       const IdentityLookup& identity,
                                                                       const WarnFunc& warn) {
  if (text::TrimSpace(cfg.TerminalURL).empty() || text::TrimSpace(cfg.TerminalToken).empty()) {
    return tl::unexpected(Fail(codes::kTerminalNotOpen, "terminal_url/token empty"));
  }
  const std::string session_project = tables::TerminalURLProjectCode(cfg.TerminalURL);
  const std::string current = text::LowerASCII(text::TrimSpace(cfg.CurrentProject));
  if (!session_project.empty() && !current.empty() && session_project != current) {
    const std::string upper = UpperASCII(session_project);
    jsonv::Object d = jsonv::Object::Map();
    d.set("error", "saved container belongs to project " + upper + ", current project is " + cfg.CurrentProject);
    d.set("session_project", upper);
    d.set("current_project", cfg.CurrentProject);
    return tl::unexpected(codes::New(codes::kTerminalOtherProject, jsonv::Value(std::move(d))));
  }
  if (auto synced = SyncWorkspaceStatus(cfg, identity, warn); !synced) return tl::unexpected(std::move(synced.error()));
  auto token = config::DecryptToken(cfg.TerminalToken);
  if (!token) return tl::unexpected(Fail(codes::kTerminalNotOpen, token.error()));
  return NewExecdClient(cfg.TerminalURL, *token);
}

}  // namespace terminal
