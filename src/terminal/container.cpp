#include "terminal/container.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "config/config.h"
#include "config/token_crypto.h"
#include "text/text_util.h"

namespace terminal {
namespace {

bool StartsWithCI(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && text::LowerASCII(s.substr(0, prefix.size())) == prefix;
}

bool Digits(std::string_view s) {
  return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// The host of an authority ("host[:port]" or "[v6][:port]") when it names this
// machine. Anything unusual (user info, a stray character) does not pass.
bool LoopbackAuthority(std::string_view auth) {
  std::string_view host = auth;
  std::string_view port;
  bool has_port = false;
  if (!auth.empty() && auth.front() == '[') {
    const size_t close = auth.find(']');
    if (close == std::string_view::npos) return false;
    host = auth.substr(1, close - 1);
    std::string_view after = auth.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      has_port = true;
      port = after.substr(1);
    }
    in6_addr a6{};
    if (has_port && !Digits(port)) return false;
    return inet_pton(AF_INET6, std::string(host).c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
  }
  if (const size_t colon = auth.rfind(':'); colon != std::string_view::npos) {
    host = auth.substr(0, colon);
    port = auth.substr(colon + 1);
    if (!Digits(port)) return false;
  }
  if (text::LowerASCII(host) == "localhost") return true;
  in_addr a4{};
  return inet_pton(AF_INET, std::string(host).c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

}  // namespace

std::string MaskSecret(std::string_view s) {
  const std::string_view t = text::TrimSpace(s);
  if (t.size() <= 8) return "***";
  return std::string(t.substr(0, 4)) + "..." + std::string(t.substr(t.size() - 4));
}

tl::expected<void, std::string> CheckExecdURL(std::string_view url) {
  if (StartsWithCI(url, "https://")) return {};
  if (StartsWithCI(url, "http://")) {
    std::string_view rest = url.substr(7);
    const std::string_view auth = rest.substr(0, rest.find_first_of("/?#"));
    if (LoopbackAuthority(auth)) return {};
  }
  return tl::unexpected("execd url must use https: " + std::string(url));
}

bool ContainerRecorded(const config::Config& cfg) {
  return !text::TrimSpace(cfg.TerminalTaskID).empty() && !text::TrimSpace(cfg.TerminalWorkspaceID).empty();
}

tl::expected<void, std::string> RecordWorkspace(config::Config& cfg, const WorkspaceCreds& creds,
                                                std::string_view user_id) {
  std::string token(text::TrimSpace(creds.Token));
  if (cfg.Encrypt) {
    auto sealed = config::EncryptToken(token);
    if (!sealed) return tl::unexpected(sealed.error());
    token = std::move(*sealed);
  }
  cfg.TerminalURL = creds.URL;
  cfg.TerminalToken = std::move(token);
  cfg.TerminalTaskID = creds.TaskID;
  cfg.TerminalWorkspaceID = creds.WorkspaceID;
  cfg.TerminalWorkspaceStatus = creds.Status;
  if (cfg.UserID.empty()) cfg.UserID = std::string(user_id);
  return {};
}

}  // namespace terminal
