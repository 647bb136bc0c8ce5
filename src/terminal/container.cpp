/*
 * Keeps a terminal workspace's details in the configuration and judges its address and status.
 * RecordWorkspace fills the fields that ContainerRecorded later tests; it does not run
 * CheckExecdURL, which is a separate call. The text from WorkspaceStatusString can go straight to
 * IsWorkspaceReady.
 */
#include "terminal/container.h"

#include "codes/try.h"
#include "config/config.h"
#include "config/token_crypto.h"
#include "platform/host_port.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace terminal {
namespace {

// Only s is lowered, so the prefix must be given in lower case.
bool StartsWithCI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::LowerASCII(s.substr(0, prefix.size())) == prefix;
}

}  // namespace

std::string MaskSecret(std::string_view s) {
  const std::string_view t = text::TrimSpace(s);
  // At 8 bytes the two ends would show the whole secret; at 9, "abcdefghi" becomes "abcd...fghi"
  // and hides one.
  if (t.size() <= 8) return "***";
  return std::string(t.substr(0, 4)) + "..." + std::string(t.substr(t.size() - 4));
}

tl::expected<void, std::string> CheckExecdURL(std::string_view url) {
  if (StartsWithCI(url, "https://")) return {};
  if (StartsWithCI(url, "http://")) {
    std::string_view rest = url.substr(7);
    // Anything unusual in the authority (user info, a stray character) does
    // not pass.
    auto hp = platform::ParseHostPort(rest.substr(0, rest.find_first_of("/?#")));
    if (hp && hp->loopback) return {};
  }
  return tl::unexpected("execd url must use https: " + text::CapQuoted(url));
}

bool ContainerRecorded(const config::Config& cfg) {
  return !text::TrimSpace(cfg.TerminalTaskID).empty() && !text::TrimSpace(cfg.TerminalWorkspaceID).empty();
}

tl::expected<void, std::string> RecordWorkspace(config::Config& cfg, const WorkspaceCreds& creds,
                                                std::string_view user_id) {
  std::string token(text::TrimSpace(creds.Token));
  if (cfg.Encrypt) {
    // Runs before the first write to cfg, so a failure leaves the old record whole.
    VORN_TRY_ASSIGN(token, config::EncryptToken(token));
  }
  cfg.TerminalURL = creds.URL;
  cfg.TerminalToken = std::move(token);
  cfg.TerminalTaskID = creds.TaskID;
  cfg.TerminalWorkspaceID = creds.WorkspaceID;
  cfg.TerminalWorkspaceStatus = creds.Status;
  // A user id already present is kept, even when it differs from the one passed in.
  if (cfg.UserID.empty()) cfg.UserID = std::string(user_id);
  return {};
}

std::string WorkspaceStatusString(const Map& data) {
  return FirstNonEmpty({AnyString(data.find("status")), AnyString(data.find("workspace_status"))});
}

bool IsWorkspaceReady(std::string_view status) {
  const std::string s = text::LowerASCII(text::TrimSpace(status));
  return s == "ready" || s == "running";
}

}  // namespace terminal
