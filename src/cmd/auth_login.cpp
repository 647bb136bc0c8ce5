// The run body of vorn auth login / vorn login.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <ostream>

#include "auth/login_info.h"
#include "auth/pat_login.h"
#include "auth/regions_api.h"
#include "client/client.h"
#include "cmd/auth.h"
#include "config/config.h"
#include "config/login_time.h"
#include "config/regions.h"
#include "text/text_util.h"
#include "config/token_store.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "platform/console.h"
#include "timefmt/timefmt.h"

namespace cmd {
namespace {

using text::TrimSpace;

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
// Sent as user_id_hint when the user id is still blank at the end of a login. The login itself
// succeeds all the same.
constexpr const char* kUserIDHint =
    "Ruzivar 数字 user_id 未解析；请确认 getLoginInfo 返回 user.id 且 Pathmate get_user_id 可用";

// null when the token never expires; otherwise the stored expiry as local time.
jsonv::Value TokenExpiresAtForOutput(const config::Config& cfg) {
  // Several stored forms mean "never": no value, blank text, kNeverExpires, or a year of 9999. So
  // "9999-12-31" comes out as null, which RenderLoginTable shows as "Never expires", while an
  // earlier date is normalized and passed on.
  if (!cfg.TokenExpiresAt) return jsonv::Value();
  std::string_view t = TrimSpace(*cfg.TokenExpiresAt);
  if (t.empty() || t == config::kNeverExpires || t.starts_with("9999-")) return jsonv::Value();
  return jsonv::Value(config::NormalizeLoginTime(t));
}

// Both detail hints go into the error whatever the output language is, so this function needs no
// config.
codes::Error StoreFailure(const std::string& why) {
  jsonv::Object d = jsonv::Object::Map();
  d.set("error", "store pat: " + why);
  d.set("hint", kStoreHint);
  d.set("detail_hint_zh", kStoreHintZH);
  d.set("detail_hint_en", kStoreHintEN);
  return codes::New(99999, jsonv::Value(std::move(d)));
}

std::string LoginMessage(std::string_view lang) { return lang == "zh" ? "登录成功" : "Login successful"; }

// Rows follow the order of kRows, and keys missing from the payload are skipped. The key names
// must match those set at the end of RunAuthLogin.
output::EmitResult RenderLoginTable(std::ostream& w, const jsonv::Value& data, const std::string& lang) {
  if (!data.is_object()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  w << LoginMessage(lang) << "\n";
  static const std::pair<const char*, const char*> kRows[] = {
      {"username", "Username"},
      {"user_id", "User ID"},
      {"user_id_hint", "User ID Hint"},
      {"token", "Token"},
      {"token_expires_at", "Token Expires"},
      {"login_time", "Login Time"},
      {"saved", "Saved"},
      {"current_region", "Current Region"},
      {"current_project", "Current Project"},
      {"current_project_name", "Current Project Name"},
      {"available_regions", "Available Regions"},
  };
  output::KVPairs pairs;
  for (const auto& [key, label] : kRows) {
    const jsonv::Value* v = data.get(key);
    if (v == nullptr) continue;
    const std::string k = key;
    // This has to come before the general null check below: a null expiry carries meaning and
    // needs its row, whereas null in another field means there is nothing to show.
    if (k == "token_expires_at") {
      if (v->is_null() || (v->is_string() && v->as_string().empty())) {
        pairs.emplace_back(label, lang == "zh" ? "永不过期" : "Never expires");
      } else {
        pairs.emplace_back(label, output::DefaultText(*v));
      }
      continue;
    }
    if (v->is_null()) continue;
    // The project name is null when no default project was found or it has no name. The row is
    // then left out instead of being drawn empty.
    if (k == "current_project_name" && (!v->is_string() || v->as_string().empty())) continue;
    if (k == "available_regions" && v->is_array()) {
      std::string joined;
      for (const auto& item : v->as_array()) {
        if (!joined.empty()) joined += ", ";
        joined += output::DefaultText(item);
      }
      pairs.emplace_back(label, joined);
      continue;
    }
    if (k == "saved" && v->is_bool()) {
      pairs.emplace_back(label, v->as_bool() ? "true" : "false");
      continue;
    }
    pairs.emplace_back(label, output::DefaultText(*v));
  }
  output::RenderKVTable(w, pairs, 0);
  return {};
}

// The token from the first source that has one: the argument, --token,
// VORN_PAT, then the prompt.
std::string ResolvePAT(const cli::Command& c, const std::vector<std::string>& args) {
  // Each source is trimmed before it is judged, so a blank one falls through to the next. With the
  // argument "  ", no --token and VORN_PAT set to " abc ", the result is "abc" and no prompt
  // appears. Arguments after the first are not looked at.
  if (!args.empty()) {
    if (auto t = TrimSpace(args[0]); !t.empty()) return std::string(t);
  }
  // The flag text is kept in a named string because the trimmed view taken from it must not
  // outlive its storage.
  const std::string flag = ReadStringFlag(c, "token");
  if (auto t = TrimSpace(flag); !t.empty()) return std::string(t);
  if (const char* env = std::getenv("VORN_PAT"); env != nullptr) {
    if (auto t = TrimSpace(env); !t.empty()) return std::string(t);
  }
  return std::string(TrimSpace(ReadPATInteractive()));
}

}  // namespace

// The prompt goes to stderr so that stdout carries only the command's result. Flushing stdout
// first keeps earlier output ahead of the prompt. A failed read returns an empty string, which
// RunAuthLogin reports as "pat is empty".
std::string ReadPATInteractive() {
  std::cout.flush();
  std::fputs("Paste your Personal Access Token: ", stderr);
  std::fflush(stderr);
  // A terminal is read through the password reader, and the line break after it is written here.
  // Piped or redirected input takes the plain line reader below.
  if (platform::IsTerminal(STDIN_FILENO)) {
    auto line = platform::ReadPasswordLine(STDIN_FILENO);
    std::fputs("\n", stderr);
    return line ? std::string(TrimSpace(*line)) : std::string();
  }
  auto line = platform::ReadLineFromFd(STDIN_FILENO);
  return line ? std::string(TrimSpace(*line)) : std::string();
}

// Stores the token, logs in with the platform, fetches the account's details into the config,
// saves it and emits the result. Until the region check has passed, a failure after the token is
// stored clears it again. Failing to find the user id or the default project is only a warning,
// and the login goes on without them.
RunResult RunAuthLogin(Context& ctx, cli::Command& c, const std::vector<std::string>& args) {
  if (HandleSchemaOrDescribe(c, "auth login")) return {};
  config::Config* cfg = ctx.config.get();
  auto& tokens = ctx.tokens;

  const std::string method = ReadStringFlag(c, "method");
  // An absent method counts as PAT. The comparison is case-sensitive, so "pat" is refused.
  if (!method.empty() && method != "PAT") return tl::unexpected(Fail(60002, "unsupported method: " + method));

  const std::string pat = ResolvePAT(c, args);
  if (pat.empty()) return tl::unexpected(Fail(60002, "pat is empty"));
  client::Client* platform = ctx.client.get();
  if (platform == nullptr) return tl::unexpected(Fail(99999, "http client not available in context"));

  // The token is stored before the login call, which is not handed the token as an argument. It
  // also means that a store failure ends the command before any request is sent. The expiry is
  // provisionally "never", since the real one is known only from the answer.
  config::TokenBundle bundle{pat, "", std::string(config::kNeverExpires)};
  if (auto stored = tokens->SetTokenBundle(bundle); !stored) {
    return tl::unexpected(StoreFailure(stored.error()));
  }
  auto answer = platform->Do(client::WithModule({}, "auth"), "POST", "/api/user/vornUserPat/anon/login",
                             {client::WithDomain()});
  if (!answer) {
    // Takes back the token stored above, so a refused login does not leave it in the store.
    tokens->Clear();
    return tl::unexpected(auth::NormalizePatLoginError(codes::Error(answer.error())));
  }
  // The answer may carry no data, in which case the parser gets a null pointer.
  const auth::PATExpiry expiry = auth::ParsePATLoginExpiry(answer->Data ? &*answer->Data : nullptr);
  if (expiry.expired) {
    // The platform accepted the call but says the token has run out: that is
    // no session, not a token that never expires.
    tokens->Clear();
    return tl::unexpected(codes::Error(auth::PatInvalidError(codes::ErrorDetail("pat expired"))));
  }
  // Replaces the provisional expiry. An empty expires_at means the platform named no end, so it is
  // stored as kNeverExpires; other text is stored as it came.
  bundle.ExpiresAt = expiry.expires_at.empty() ? std::string(config::kNeverExpires) : expiry.expires_at;
  (void)tokens->SetTokenBundle(bundle);

  // Without this, the id of an earlier login could stay in the config beside the new account when
  // the lookup below finds none.
  cfg->UserID.clear();
  auto info = auth::FetchLoginInfo(platform);
  if (!info) {
    tokens->Clear();
    return tl::unexpected(auth::NormalizePatLoginError(codes::Error(info.error())));
  }
  // Checked before ApplyLoginInfo, so an account without a region never gets its details copied
  // into the config.
  if (info->VisibleZones.empty()) {
    tokens->Clear();
    return tl::unexpected(Fail(60008, "no available regions for user"));
  }
  auth::ApplyLoginInfo(cfg, &*info);
  if (auto uid = auth::ResolveRuzivarUserIDFromLogin(cfg, &*info); !uid) {
    Warn("failed to resolve ruzivar user_id: " + uid.error());
  } else if (!uid->empty()) {
    cfg->UserID = *uid;
  }

  // Cleared before the lookup: if that fails, the config must not keep the project of an earlier
  // login.
  cfg->CurrentProject.clear();
  std::string project_name;
  if (auto project = auth::FetchDefaultProjectCode(platform); !project) {
    Warn("failed to auto-select default project: " + project.error().Error());
  } else {
    cfg->CurrentProject = project->code;
    project_name = project->name;
    // The project's zone is translated into a region name and has the last word on the current
    // region. Without a zone, the region stays as it was after ApplyLoginInfo.
    if (!project->zone.empty()) {
      const std::string lang = !cfg->Language.empty() ? cfg->Language : cfg->Lang;
      std::string region = config::RegionName(project->zone, lang);
      if (region != cfg->CurrentRegion) cfg->CurrentRegion = region;
    }
  }
  // Username keeps a second copy of the user's name. Logout clears CurrentUser but leaves Username
  // in place unless --purge is given.
  cfg->Username = cfg->CurrentUser;
  cfg->LoginTime = timefmt::FormatLocalPlain(std::time(nullptr));
  // A login that cannot be written down is no login: the next command would
  // find the old session (or none).
  if (auto saved = config::Save(*cfg); !saved) {
    return tl::unexpected(Fail(90003, "save config: " + saved.error()));
  }

  const bool show = c.GetBool("show-secrets");
  const std::string lang = AuthOutputLang(*cfg);
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("username", cfg->CurrentUser);
  const std::string user_id(TrimSpace(cfg->UserID));
  payload.set("user_id", user_id);
  // The hint is present only together with an empty user_id, so output with a resolved id has no
  // such key.
  if (user_id.empty()) payload.set("user_id_hint", kUserIDHint);
  payload.set("token", auth::MaskPAT(pat, show, lang));
  payload.set("token_expires_at", TokenExpiresAtForOutput(*cfg));
  payload.set("login_time", cfg->LoginTime);
  payload.set("current_region", cfg->CurrentRegion);
  jsonv::Array regions;
  for (const auto& r : cfg->AvailableRegions) regions.emplace_back(r);
  payload.set("available_regions", jsonv::Value(std::move(regions)));
  payload.set("current_project", cfg->CurrentProject);
  payload.set("current_project_name", !cfg->CurrentProject.empty() && !project_name.empty()
                                          ? jsonv::Value(project_name)
                                          : jsonv::Value());
  // This can be a constant, because a failed save has already returned above.
  payload.set("saved", true);

  return output::Emit(jsonv::Value(std::move(payload)),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithLang(lang), output::WithExitCode(0),
                       output::WithMessage(LoginMessage(lang)),
                       output::WithTable([lang](std::ostream& w, const jsonv::Value& data) {
                         return RenderLoginTable(w, data, lang);
                       })});
}

}  // namespace cmd
