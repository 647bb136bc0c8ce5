/*
 * Takes a token through storing, checking and filling the configuration record, in an order that
 * matters. The token is not passed to the client but put into the store before the first call.
 * Failures up to the region check end the sign-in and clear the store; later ones, for the user id
 * and the default project, are only passed to warn. The record is changed along the way and not
 * restored on failure, so a caller should save it only after success.
 */
#include "auth/pat_signin.h"

#include <ctime>

#include "auth/login_info.h"
#include "auth/pat_login.h"
#include "auth/regions_api.h"
#include "client/client.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/regions.h"
#include "config/token_store.h"
#include "timefmt/timefmt.h"

namespace auth {
namespace {

constexpr const char* kStoreHint =
    "无法加密保存令牌：请确认 OS 密钥环可用，或运行 `vorn config set encrypt false` 以明文存储";
// Shown as the hint line when the token cannot be stored encrypted, which on a
// machine without a Secret Service is the usual cause.
constexpr const char* kStoreHintZH =
    "未运行 Secret Service 时，请为每次 vorn 命令设置环境变量 VORN_MASTER_KEY（32 字节的 Base64，"
    "例如 `openssl rand -base64 32` 的输出），或运行 `vorn config set encrypt false` 以明文存储令牌";
constexpr const char* kStoreHintEN =
    "Without a Secret Service, set VORN_MASTER_KEY (Base64 of 32 bytes, e.g. from `openssl rand -base64 32`) "
    "for every vorn command, or run `vorn config set encrypt false` to store the token in plain text";

// The general hint and one hint for each language travel together in the error's details, beside
// the reason the store gave.
codes::Error StoreFailure(const std::string& why) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", "store pat: " + why);
  d.set("hint", kStoreHint);
  d.set("detail_hint_zh", kStoreHintZH);
  d.set("detail_hint_en", kStoreHintEN);
  return codes::New(codes::kSystemError, jsonv::Value(std::move(d)));
}

}  // namespace

tl::expected<SignIn, codes::Error> SignInWithPAT(config::Config& cfg, config::TokenStore& tokens,
                                                 client::Client& platform, const std::string& pat,
                                                 const WarnFunc& warn) {
  // The real expiry is known only from the login answer, so the bundle starts out as never
  // expiring and is stored again below.
  config::TokenBundle bundle{pat, "", std::string(config::kNeverExpires)};
  if (auto stored = tokens.SetTokenBundle(bundle); !stored) return tl::unexpected(StoreFailure(stored.error()));
  auto answer = platform.Do(client::WithModule({}, "auth"), "POST", "/api/user/vornUserPat/anon/login",
                            {client::WithDomain()});
  if (!answer) {
    tokens.Clear();
    return tl::unexpected(NormalizePatLoginError(codes::Error(answer.error())));
  }
  const PATExpiry expiry = ParsePATLoginExpiry(answer->Data ? &*answer->Data : nullptr);
  if (expiry.expired) {
    // The platform accepted the call but says the token has run out: that is
    // no session, not a token that never expires.
    tokens.Clear();
    return tl::unexpected(codes::Error(PatInvalidError(codes::ErrorDetail("pat expired"))));
  }
  // An empty expiry stands for no limit and is stored as kNeverExpires, the same marker the first
  // save used.
  bundle.ExpiresAt = expiry.expires_at.empty() ? std::string(config::kNeverExpires) : expiry.expires_at;
  (void)tokens.SetTokenBundle(bundle);

  // Emptied before the id is looked up, so that an id from an earlier session cannot survive when
  // the lookup fails or finds nothing.
  cfg.UserID.clear();
  auto info = FetchLoginInfo(platform);
  if (!info) {
    tokens.Clear();
    return tl::unexpected(NormalizePatLoginError(codes::Error(info.error())));
  }
  // Login information without a visible zone counts as a failed login, so the token that was just
  // accepted is dropped again.
  if (info->VisibleZones.empty()) {
    tokens.Clear();
    return tl::unexpected(codes::Error(codes::New(codes::kAuthFailed, codes::ErrorDetail("no available regions for user"))));
  }
  SignIn out;
  ApplyLoginInfo(&cfg, &*info);
  if (auto uid = ResolveRuzivarUserIDFromLogin(&cfg, &*info); !uid) {
    warn("failed to resolve ruzivar user_id: " + uid.error());
  } else if (!uid->empty()) {
    cfg.UserID = *uid;
  }

  // Cleared before the request, so the previous project neither takes part in it nor remains if it
  // fails.
  cfg.CurrentProject.clear();
  if (auto project = FetchDefaultProjectCode(platform); !project) {
    warn("failed to auto-select default project: " + project.error().Error());
  } else {
    cfg.CurrentProject = project->code;
    out.project_name = project->name;
    // The region follows the chosen project. Without a zone, as when the user has no project, the
    // region already in the record stays.
    if (!project->zone.empty()) {
      const std::string lang = !cfg.Language.empty() ? cfg.Language : cfg.Lang;
      std::string region = config::RegionName(project->zone, lang);
      if (region != cfg.CurrentRegion) cfg.CurrentRegion = region;
    }
  }
  cfg.Username = cfg.CurrentUser;
  cfg.LoginTime = timefmt::FormatLocalPlain(std::time(nullptr));
  return out;
}

}  // namespace auth
