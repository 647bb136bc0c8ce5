#include "auth/logout.h"

#include "client/client.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/token_store.h"
#include "history/fsutil.h"
#include "platform/home.h"

namespace auth {
namespace {

constexpr const char* kLogoutPath = "/api/user/vornUserPat/logout";

// Removes the history database files; each one left behind is a warning.
void RemoveHistoryDatabase(const WarnFunc& warn) {
  if (platform::HomeFolder().empty()) {
    warn("failed to remove history: home folder unknown; nothing removed");
    return;
  }
  for (const std::string& failure : history::RemoveDBFiles(config::HistoryDBPath())) {
    warn("failed to remove history: " + failure);
  }
}

}  // namespace

tl::expected<LoggedOut, codes::CliError> Logout(config::Config& cfg, config::TokenStore& tokens,
                                                client::Client& platform, bool purge, const WarnFunc& warn) {
  LoggedOut out;
  out.user = cfg.CurrentUser;
  auto bundle = tokens.GetTokenBundle();
  out.logged_in = bundle && !bundle->AccessToken.empty();
  if (!out.logged_in) out.user.clear();
  bool changed = false;
  if (out.logged_in) {
    auto r = platform.Do(client::WithModule({}, "auth"), "POST", kLogoutPath, {client::WithDomain()});
    if (!r) warn("pat logout endpoint failed: " + r.error().Error());
    tokens.Clear();
    cfg.CurrentUser.clear();
    cfg.CurrentRegion.clear();
    cfg.CurrentProject.clear();
    cfg.UserID.clear();
    cfg.Token.clear();
    cfg.TokenExpiresAt.reset();
    cfg.LoginTime.clear();
    out.cleared = {"current_user", "current_region", "current_project"};
    changed = true;
  } else if (!cfg.Token.empty() || cfg.TokenExpiresAt) {
    // A token that can no longer be read (its key is gone) is still a secret
    // at rest: drop it rather than leave it in the file.
    tokens.Clear();
    cfg.Token.clear();
    cfg.TokenExpiresAt.reset();
    changed = true;
  }
  if (purge) {
    cfg.Username.clear();
    cfg.AvailableRegions.clear();
    changed = true;
  }
  if (changed) {
    if (auto saved = config::Save(cfg); !saved) {
      jsonv::Object d = jsonv::Object::Map();
      d.set("error", "save config: " + saved.error());
      return tl::unexpected(codes::New(codes::kConfigWriteFailed, jsonv::Value(std::move(d))));
    }
  }
  // A save cut short may have left a temporary copy of the file, the token
  // in it; a logout leaves none behind, whether it saved or not.
  if (auto left = config::RemoveSaveLeftovers(); !left) warn("failed to remove leftover config files: " + left.error());
  if (purge) RemoveHistoryDatabase(warn);
  return out;
}

}  // namespace auth
