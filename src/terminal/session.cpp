/*
 * Manages the life of a terminal session whose state lives in the configuration's terminal fields.
 * StartSession starts a workspace and records it, OpenSession turns the saved fields back into a
 * client for the container, and CloseSession ends the workspace and clears the fields. Each of
 * them changes cfg in memory and then saves it, so a failed save can leave the two different.
 * OpenSession and CloseSession get the user's identity through a callback, asked only once a
 * request to the service is really needed.
 */
#include "terminal/session.h"

#include <optional>

#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "config/terminal_session.h"
#include "config/token_crypto.h"
#include "tables/fixed_values.h"
#include "terminal/container.h"
#include "terminal/ruzivar_client.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace terminal {
namespace {

codes::CliError Fail(int code, const std::string& error) { return codes::New(code, codes::ErrorDetail(error)); }

// Touches only a to z, so the bytes of multi-byte characters pass through unchanged whatever the
// locale.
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
  // Asked for only after a task id was found, so a session without one costs no identity lookup.
  VORN_TRY_ASSIGN(const Identity who, identity());
  auto data = NewRuzivarClient(&cfg).WorkspaceStatus(who.access_token, who.user_id, task_id);
  // A failed status request stops the command, and the previously saved status stays in place.
  if (!data) return tl::unexpected(Fail(codes::kTerminalStatusFailed, data.error()));
  const std::string status = WorkspaceStatusString(*data);
  // Stored before it is judged, so a status that is not ready is also kept for the next command.
  cfg.TerminalWorkspaceStatus = status;
  // Best effort: another vorn process saving at the same moment holds the
  // file's lock, and the status is only a note for the next command.
  if (auto saved = config::Save(cfg); !saved) warn("save workspace status: " + saved.error());
  // An empty status passes: the service said nothing against the container, so the command goes
  // on.
  if (!status.empty() && !IsWorkspaceReady(status)) {
    jsonv::Object d = jsonv::Object::Map();
    const std::string shown = text::CapQuoted(status);
    d.set("error", "container not ready (status=" + shown + ")");
    d.set("workspace_status", shown);
    return tl::unexpected(codes::New(codes::kTerminalNotReady, jsonv::Value(std::move(d))));
  }
  return {};
}

codes::CliError OpenFailed(std::string error, std::string hint = {}) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", std::move(error));
  if (!hint.empty()) d.set("hint", std::move(hint));
  return codes::New(codes::kTerminalOpenFailed, jsonv::Value(std::move(d)));
}

// The start failure, with a pointer to the balance when that is what failed.
codes::CliError StartFailed(const std::string& error, const std::string& project) {
  // The shortage of balance is recognised by this phrase in the error text alone; any other error
  // goes out without a hint.
  if (error.find("余额不足") == std::string::npos) return OpenFailed(error);
  return OpenFailed(error, "当前项目 " + project + " 余额不足；请 vorn project detail --code " + project +
                               " 查看余额，或 vorn project switch --id <其他项目>");
}

// Closes on the service; the outcome is the close's error text, if any.
tl::expected<std::optional<std::string>, codes::CliError> CloseRemote(const config::Config& cfg, bool recorded,
                                                                     const IdentityLookup& identity) {
  // A recorded workspace is closed by its saved ids and needs no current project. Without a
  // record, the project is the only way to find the running workspace, so it must be set.
  if (!recorded) VORN_TRY(RequireProject(cfg));
  VORN_TRY_ASSIGN(const Identity who, identity());
  const RuzivarClient rc = NewRuzivarClient(&cfg);
  const std::string zone = cfg.CurrentZoneCode();
  if (recorded) {
    auto closed =
        rc.CloseWorkspace(who.access_token, who.user_id, cfg.TerminalTaskID, cfg.TerminalWorkspaceID, zone);
    // A plain return makes the text the expected value, not the unexpected state. CloseSession
    // therefore goes on to clear the local fields before it reports the failure; tl::unexpected
    // here would stop it early.
    if (!closed) return closed.error();
    return std::nullopt;
  }
  auto closed = rc.CloseRunningWorkspace(who.access_token, who.user_id, cfg.CurrentProject, zone);
  // A failed start inside CloseRunningWorkspace is reported the same way as a failed close.
  if (!closed) return closed.error();
  return closed->error;
}

}  // namespace

tl::expected<void, codes::CliError> RequireProject(const config::Config& cfg) {
  if (text::TrimSpace(cfg.CurrentProject).empty()) {
    return tl::unexpected(Fail(codes::kTerminalNoProject, "current_project is empty"));
  }
  return {};
}

// The result tells whether the service was asked to close anything. With nothing recorded and no
// force it is false, yet the local fields are still cleared and saved.
tl::expected<bool, codes::CliError> CloseSession(config::Config& cfg, bool force, const IdentityLookup& identity) {
  const bool recorded = ContainerRecorded(cfg);
  const bool remote = recorded || force;
  std::optional<std::string> remote_error;
  if (remote) {
    // Returns early if there is no project or no identity. Nothing has been sent to the service by
    // then, so the saved session is left untouched for another try.
    VORN_TRY_ASSIGN(remote_error, CloseRemote(cfg, recorded, identity));
  }
  // Runs even when the service reported an error, so a workspace that can't be closed does not
  // block the next open. That error is held back until the save is done, and a failed save is
  // reported in its place.
  config::ClearTerminalSession(cfg);
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kTerminalCloseFailed, "save config: " + saved.error()));
  }
  if (remote_error) {
    jsonv::Object d = jsonv::Object::Map();
    d.set("error", *remote_error);
    d.set("hint", "local terminal_* config cleared");
    return tl::unexpected(codes::New(codes::kTerminalCloseFailed, jsonv::Value(std::move(d))));
  }
  return remote;
}

// The steps go from the size lookup through start and checks to record and save. An unknown size
// fails before anything is started, and cfg is changed only after the answer has passed its
// checks.
tl::expected<StartedSession, codes::CliError> StartSession(config::Config& cfg, const RuzivarClient& rc,
                                                           const Identity& who, std::string_view zone,
                                                           std::string_view requested) {
  // For a blank request size.id is empty, and StartWorkspace then sends no resource_id.
  VORN_TRY_ASSIGN(auto size, ResolveResourceID(rc, who.access_token, who.user_id, cfg.CurrentProject, zone, requested));
  auto creds = rc.StartWorkspace(who.access_token, who.user_id, cfg.CurrentProject, zone, size.id);
  if (!creds) return tl::unexpected(StartFailed(creds.error(), cfg.CurrentProject));
  // The start can be accepted before the container has an address or a token. Such an answer is
  // not recorded, since OpenSession could do nothing with it.
  if (text::TrimSpace(creds->URL).empty() || text::TrimSpace(creds->Token).empty()) {
    return tl::unexpected(OpenFailed("start_workspace succeeded but execd url/token missing in response",
                                     "retry after workspace becomes ready"));
  }
  // Checked before recording, so a refused URL never reaches the configuration.
  if (auto safe = CheckExecdURL(creds->URL); !safe) return tl::unexpected(OpenFailed(safe.error()));
  if (auto kept = RecordWorkspace(cfg, *creds, who.user_id); !kept) {
    return tl::unexpected(OpenFailed("save config: " + kept.error()));
  }
  if (auto saved = config::Save(cfg); !saved) return tl::unexpected(OpenFailed("save config: " + saved.error()));
  // The credentials are moved out last, because the checks and RecordWorkspace above still read
  // them.
  return StartedSession{std::move(*creds), std::move(size)};
}

// Local checks come first: a missing session or one of another project is refused without any
// request. The status check follows, and the token is decrypted only once that has passed.
tl::expected<std::unique_ptr<ExecdClient>, codes::CliError> OpenSession(config::Config& cfg,
                                                                       const IdentityLookup& identity,
                                                                       const WarnFunc& warn) {
  if (text::TrimSpace(cfg.TerminalURL).empty() || text::TrimSpace(cfg.TerminalToken).empty()) {
    return tl::unexpected(Fail(codes::kTerminalNotOpen, "terminal_url/token empty"));
  }
  const std::string session_project = tables::TerminalURLProjectCode(cfg.TerminalURL);
  const std::string current = text::LowerASCII(text::TrimSpace(cfg.CurrentProject));
  // The check applies only if both codes are known; a URL that yields no project code is let
  // through. The current project is trimmed and lowered for the comparison, so " ABC " matches
  // "abc".
  if (!session_project.empty() && !current.empty() && session_project != current) {
    // For display only; the comparison above uses the code as it was read from the URL.
    const std::string upper = UpperASCII(session_project);
    jsonv::Object d = jsonv::Object::Map();
    d.set("error", "saved container belongs to project " + text::CapQuoted(upper) + ", current project is " +
                       text::CapQuoted(cfg.CurrentProject));
    d.set("session_project", upper);
    d.set("current_project", cfg.CurrentProject);
    return tl::unexpected(codes::New(codes::kTerminalOtherProject, jsonv::Value(std::move(d))));
  }
  // May change and save cfg, and returns here if the container is known not to be ready.
  VORN_TRY(SyncWorkspaceStatus(cfg, identity, warn));
  auto token = config::DecryptToken(cfg.TerminalToken);
  if (!token) return tl::unexpected(Fail(codes::kTerminalNotOpen, token.error()));
  return NewExecdClient(cfg.TerminalURL, *token);
}

}  // namespace terminal
