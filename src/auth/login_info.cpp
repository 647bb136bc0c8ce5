/*
 * Turns the platform's login answer into a LoginInfo and carries that into the configuration or on
 * to the assistant service. FetchLoginInfo makes the request and DecodeLoginInfo walks the JSON.
 * ApplyLoginInfo then updates the configuration in memory, and ResolveRuzivarUserIDFromLogin uses
 * the hash id to ask for the numeric one. Missing values travel as empty text, which the later
 * steps take as "leave alone" or "nothing to ask".
 */
#include "auth/login_info.h"

#include <algorithm>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "config/regions.h"
#include "jsonv/members.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "terminal/ruzivar_client.h"

namespace auth {
namespace {

using text::TrimSpace;

using jsonv::Mismatch;

// The member `key` of an object value (null stands for "not given").
tl::expected<const jsonv::Value*, std::string> Member(const jsonv::Value* obj, std::string_view key,
                                                      std::string_view field) {
  // A null parent gives a null result, so calls can be chained down a path without a check at each
  // level. The pointer returned leads into the caller's value and is good only as long as that
  // value lives.
  if (obj == nullptr || obj->is_null()) return nullptr;
  if (!obj->is_object()) return tl::unexpected(Mismatch(*obj, field, "object"));
  const jsonv::Value* v = obj->get_ci(key);
  return v;
}

tl::expected<std::string, std::string> Text(const jsonv::Value* v, std::string_view field) {
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) return tl::unexpected(Mismatch(*v, field, "string"));
  return v->as_string();
}

std::string DisplayName(const std::string& zone, std::string_view lang) {
  auto row = config::FindRegionByZone(zone);
  // A zone with no row in the region table is shown by its code. Any language but exactly "zh",
  // the empty one included, gets the English name.
  if (!row) return zone;
  return lang == "zh" ? row->ZhName : row->EnName;
}

}  // namespace

tl::expected<LoginInfo, std::string> DecodeLoginInfo(const jsonv::Value& data) {
  LoginInfo info;
  // The first member of a wrong type ends the decoding with its error, so a half-filled LoginInfo
  // is never returned.
  VORN_TRY_ASSIGN(const jsonv::Value* user, Member(&data, "user", "user"));
  VORN_TRY_ASSIGN(const jsonv::Value* id, Member(user, "id", "user.id"));
  VORN_TRY_ASSIGN(const std::string id_text, Text(id, "user.id"));
  VORN_TRY_ASSIGN(const jsonv::Value* name, Member(user, "username", "user.username"));
  VORN_TRY_ASSIGN(const std::string name_text, Text(name, "user.username"));

  VORN_TRY_ASSIGN(const jsonv::Value* extra, Member(user, "userExtra", "user.userExtra"));
  VORN_TRY_ASSIGN(const jsonv::Value* pref, Member(extra, "preference", "user.userExtra.preference"));
  VORN_TRY_ASSIGN(const jsonv::Value* global, Member(pref, "global", "user.userExtra.preference.global"));
  VORN_TRY_ASSIGN(const jsonv::Value* zone_member, Member(global, "defaultZone", "defaultZone"));
  VORN_TRY_ASSIGN(const std::string zone, Text(zone_member, "defaultZone"));
  VORN_TRY_ASSIGN(const jsonv::Value* lang_member, Member(global, "defaultLang", "defaultLang"));
  VORN_TRY_ASSIGN(const std::string lang, Text(lang_member, "defaultLang"));

  VORN_TRY_ASSIGN(const jsonv::Value* zones, Member(&data, "visibleZones", "visibleZones"));
  if (zones != nullptr && !zones->is_null()) {
    if (!zones->is_array()) return tl::unexpected(Mismatch(*zones, "visibleZones", "[]string"));
    for (const auto& z : zones->as_array()) {
      // A null element reads as empty text and not as an error, so the list can hold an empty
      // zone; ApplyLoginInfo allows for that when it picks a region.
      VORN_TRY_ASSIGN(std::string t, Text(&z, "visibleZones"));
      // A zone code is saved and becomes the X-Zone header: one holding a
      // control character is refused.
      if (text::HasControl(t)) continue;
      info.VisibleZones.push_back(std::move(t));
    }
  }
  info.Username = std::string(TrimSpace(name_text));
  info.UserHashID = std::string(TrimSpace(id_text));
  // The test is made on the trimmed text. A refused default zone becomes empty, not an error, and
  // ApplyLoginInfo then falls back to another visible zone.
  info.DefaultZone = text::HasControl(TrimSpace(zone)) ? std::string() : std::string(TrimSpace(zone));
  info.DefaultLang = std::string(TrimSpace(lang));
  return info;
}

tl::expected<LoginInfo, codes::CliError> FetchLoginInfo(client::Client& c) {
  VORN_TRY_ASSIGN(auto resp, c.Do(client::WithModule({}, "auth"), "GET", "/api/user/auth/getLoginInfo",
                                   {client::WithIdempotent(true)}));
  // An answer without data counts as success with every field empty, and ApplyLoginInfo changes
  // nothing for such a record.
  if (!resp.Data) return LoginInfo{};
  auto info = DecodeLoginInfo(*resp.Data);
  if (!info) {
    return tl::unexpected(
        codes::New(codes::kSystemError, codes::ErrorDetail("unmarshal getLoginInfo response: " + info.error())));
  }
  return *info;
}

std::string NormalizeLang(std::string_view s) {
  std::string l(s);
  // The character goes in as unsigned char because std::tolower is undefined for negative values,
  // which bytes above 0x7F can be as plain char.
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  std::string_view t = TrimSpace(l);
  // Only the beginning counts: " zh-CN" gives "zh" and "EN_us" gives "en".
  if (t.starts_with("zh")) return "zh";
  if (t.starts_with("en")) return "en";
  return "";
}

bool ApplyLoginInfo(config::Config* cfg, const LoginInfo* info) {
  if (cfg == nullptr || info == nullptr) return false;
  bool changed = false;
  // Here and below, an empty value from the platform never overwrites a stored one, and an equal
  // one does not count as a change.
  if (!info->Username.empty() && info->Username != cfg->CurrentUser) {
    cfg->CurrentUser = info->Username;
    changed = true;
  }
  if (std::string l = NormalizeLang(info->DefaultLang); !l.empty() && l != cfg->Language) {
    cfg->Lang = l;
    cfg->Language = l;
    changed = true;
  }
  // This must come after the language update: the region names below are stored as display names,
  // so they have to be made in the language just set.
  const std::string display = !cfg->Language.empty() ? cfg->Language : cfg->Lang;
  std::vector<std::string> names;
  names.reserve(info->VisibleZones.size());
  for (const auto& z : info->VisibleZones) names.push_back(DisplayName(z, display));
  if (!names.empty() && names != cfg->AvailableRegions) {
    cfg->AvailableRegions = names;
    changed = true;
  }
  // A region already chosen is kept, even when it is not among the visible zones. Without visible
  // zones there is nothing to choose from.
  if (!cfg->CurrentRegion.empty() || info->VisibleZones.empty()) return changed;
  const auto& zones = info->VisibleZones;
  auto visible = [&](std::string_view z) { return std::find(zones.begin(), zones.end(), z) != zones.end(); };
  std::string pick;
  // The choice is made on zone codes; only the result is turned into a display name. With "a" and
  // "yq" visible and "b" as the default, "yq" is picked; with "a" and "c" visible, it is "a", the
  // first.
  if (!info->DefaultZone.empty() && visible(info->DefaultZone)) {
    pick = info->DefaultZone;
  } else if (visible("yq")) {
    pick = "yq";
  } else {
    pick = zones.front();
  }
  // The first zone can be empty text; the region then stays unset, and a later call can still
  // choose one.
  if (pick.empty()) return changed;
  cfg->CurrentRegion = DisplayName(pick, display);
  return true;
}

tl::expected<std::string, std::string> ResolveRuzivarUserIDFromLogin(const terminal::RuzivarClient& rc,
                                                                     const LoginInfo* info) {
  // Empty text means that there was nothing to ask with; only a failed request is an error.
  if (info == nullptr) return std::string();
  std::string_view hash = TrimSpace(info->UserHashID);
  if (hash.empty()) return std::string();
  auto identity = rc.FetchUserIdentity("", hash);
  if (!identity) return tl::unexpected("ruzivar get_user_id for " + text::CapQuoted(hash) + ": " + identity.error());
  return identity->UserID;
}

tl::expected<std::string, std::string> ResolveRuzivarUserIDFromLogin(const config::Config* cfg,
                                                                     const LoginInfo* info) {
  // The temporary client lives until the call returns, which is long enough because the result
  // holds its own strings.
  return ResolveRuzivarUserIDFromLogin(terminal::NewRuzivarClient(cfg), info);
}

}  // namespace auth
