// The run body of vorn auth logout / vorn logout.

#include <cstdlib>
#include <ctime>
#include <iostream>

#include "client/client.h"
#include "cmd/auth.h"
#include "config/config.h"
#include "text/text_util.h"
#include "config/token_store.h"
#include "history/fsutil.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/command_input.h"
#include "params/merge_error.h"
#include "timefmt/timefmt.h"

namespace cmd {
namespace {

std::string LogoutMessage(bool logged_in, std::string_view lang) {
  if (logged_in) return lang == "zh" ? "退出登录成功" : "Logout successful";
  return lang == "zh" ? "当前未登录，无需退出" : "Not logged in; no logout needed";
}

// Removes the history database files; each one left behind is a warning.
void RemoveHistoryDatabase() {
  // Without a home folder there is no known place to look, so nothing is deleted. Trouble in this
  // function only warns and does not alter the logout's result.
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    Warn("failed to remove history: home folder unknown; nothing removed");
    return;
  }
  for (const std::string& failure : history::RemoveDBFiles(config::HistoryDBPath())) {
    Warn("failed to remove history: " + failure);
  }
}

output::EmitResult RenderLogoutTable(std::ostream& w, const jsonv::Value& data, const std::string& message) {
  if (!data.is_object()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  w << message << "\n";
  static const std::pair<const char*, const char*> kRows[] = {
      {"logged_out_user", "Logged Out User"},
      {"purged", "Purged"},
      {"cleared_context", "Cleared Context"},
      {"logout_time", "Logout Time"},
  };
  output::KVPairs pairs;
  for (const auto& [key, label] : kRows) {
    const jsonv::Value* v = data.get(key);
    if (v == nullptr) continue;
    const std::string k = key;
    // The user is empty when nobody was logged in, so the table then starts at Purged.
    if (k == "logged_out_user" && (!v->is_string() || v->as_string().empty())) continue;
    if (k == "cleared_context" && v->is_array()) {
      std::string joined;
      for (const auto& item : v->as_array()) {
        if (!joined.empty()) joined += ", ";
        joined += output::DefaultText(item);
      }
      pairs.emplace_back(label, joined);
      continue;
    }
    pairs.emplace_back(label, output::DefaultText(*v));
  }
  output::RenderKVTable(w, pairs, 0);
  return {};
}

}  // namespace

tl::expected<bool, codes::Error> ResolveLogoutParams(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  // Only a flag really given enters the values. If the default false were added, it would compete
  // with a `purge` of true in the JSON input.
  if (c.Changed("purge")) values.set("purge", c.GetBool("purge"));
  auto merged = params::MergeJSONInput(params::JSONFlagText(c), values);
  if (!merged) return tl::unexpected(codes::Error(params::MergeFailure(60101, merged.error(), params::Wording::English)));
  const jsonv::Value* v = merged->find("purge");
  // A purge given neither as a flag nor in the input means false.
  if (v == nullptr) return false;
  if (v->is_bool()) return v->as_bool();
  // Text is compared after trimming and lowering, so " False " gives false. Text such as "yes", a
  // number or null ends in the error below, under the same code as a failed merge.
  if (v->is_string()) {
    const std::string t = text::LowerASCII(text::TrimSpace(v->as_string()));
    if (t == "true") return true;
    if (t == "false") return false;
  }
  return tl::unexpected(Fail(60101, "purge must be a boolean"));
}

// Resolves the options, ends the session on the platform and locally, writes the config if
// something changed, removes leftovers and, with --purge, the history. A failed platform call or
// cleanup step is only a warning; bad options or a failed save end the command with an error.
RunResult RunAuthLogout(Context& ctx, cli::Command& c, const std::vector<std::string>&) {
  if (HandleSchemaOrDescribe(c, "auth logout")) return {};
  config::Config* cfg = ctx.config.get();
  const std::string lang = AuthOutputLang(*cfg);
  auto purge = ResolveLogoutParams(c);
  if (!purge) return tl::unexpected(purge.error());

  // Copied now because CurrentUser is cleared below, while the payload still has to name the user.
  std::string user = cfg->CurrentUser;
  bool logged_in = false;
  // Being logged in is judged from the local store alone: a bundle that can be read and holds a
  // token. A failed read counts as not logged in and leads to the second branch below.
  if (ctx.tokens) {
    auto bundle = ctx.tokens->GetTokenBundle();
    logged_in = bundle && !bundle->AccessToken.empty();
  }
  jsonv::Array cleared;
  bool changed = false;
  if (logged_in) {
    if (ctx.client) {
      // The platform is told before the local token is cleared, as the call concerns the session
      // that token stands for. If it fails, the local logout still goes ahead.
      auto r = ctx.client->Do(client::WithModule({}, "auth"), "POST", "/api/user/vornUserPat/logout",
                              {client::WithDomain()});
      if (!r) Warn("pat logout endpoint failed: " + r.error().Error());
    }
    ctx.tokens->Clear();
    cfg->CurrentUser.clear();
    cfg->CurrentRegion.clear();
    cfg->CurrentProject.clear();
    cfg->UserID.clear();
    cfg->Token.clear();
    cfg->TokenExpiresAt.reset();
    cfg->LoginTime.clear();
    // The list reports the user, region and project; the token, user id and times are cleared
    // without being listed.
    cleared = {jsonv::Value("current_user"), jsonv::Value("current_region"), jsonv::Value("current_project")};
    changed = true;
  } else if (!cfg->Token.empty() || cfg->TokenExpiresAt) {
    // A token that can no longer be read (its key is gone) is still a secret
    // at rest: drop it rather than leave it in the file.
    if (ctx.tokens) ctx.tokens->Clear();
    cfg->Token.clear();
    cfg->TokenExpiresAt.reset();
    changed = true;
  }
  // This applies whether or not there was a session, so a purge after an earlier logout still
  // removes the remembered name and regions.
  if (*purge) {
    cfg->Username.clear();
    cfg->AvailableRegions.clear();
    changed = true;
  }
  // With no session, no leftover token and no purge, the config file is not rewritten.
  if (changed) {
    if (auto saved = config::Save(*cfg); !saved) {
      jsonv::Object d = jsonv::Object::Map();
      d.set("error", "save config: " + saved.error());
      return tl::unexpected(codes::Error(codes::New(90003, jsonv::Value(std::move(d)))));
    }
  }
  // A save cut short may have left a temporary copy of the file, the token
  // in it; a logout leaves none behind, whether it saved or not.
  if (auto left = config::RemoveSaveLeftovers(); !left) Warn("failed to remove leftover config files: " + left.error());
  // History goes after the save, so a save error returns with the history files still in place.
  if (*purge) RemoveHistoryDatabase();

  const std::string message = LogoutMessage(logged_in, lang);
  jsonv::Object payload = jsonv::Object::Map();
  // Without a readable session the user is reported as empty, even if the config still holds a
  // name.
  payload.set("logged_out_user", logged_in ? user : std::string());
  payload.set("purged", *purge);
  payload.set("cleared_context", jsonv::Value(std::move(cleared)));
  payload.set("logout_time", timefmt::FormatLocal(std::time(nullptr)));
  return output::Emit(jsonv::Value(std::move(payload)),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithLang(lang), output::WithExitCode(0),
                       output::WithMessage(message),
                       output::WithTable([message](std::ostream& w, const jsonv::Value& data) {
                         return RenderLogoutTable(w, data, message);
                       })});
}

}  // namespace cmd
