/*
 * Deletes a workflow version in two stages and turns the outcomes into display rows. Preparation
 * finds a target's row, checks its version and the user's right to delete it, and hands back that
 * row. Deletion takes the workflow id from the row and repeats none of the checks, so it must
 * follow a successful preparation. The functions share no state: the caller carries rows and
 * errors between them, the errors keyed by the target's text.
 */
#include "wdl/rm.h"

#include <set>

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "params/accessors.h"
#include "perm/perm.h"
#include "wdl/errors.h"
#include "wdl/lookup.h"

namespace wdl {

std::vector<RmTarget> DedupeWdlRmTargets(const std::vector<RmTarget>& targets) {
  std::set<std::pair<bool, std::string>> seen;
  std::vector<RmTarget> out;
  for (const auto& t : targets) {
    // The second member of emplace's result is true only for a pair not seen before, so the first
    // occurrence stays: name "a", ID "a", name "a" gives name "a", ID "a".
    if (seen.emplace(t.by_id, t.value).second) out.push_back(t);
  }
  return out;
}

bool OwnerOrPermitted(const config::Config& cfg, const std::vector<std::string>& perms, const jsonv::Object& row,
                      std::string_view path) {
  // Without the emptiness test, a configuration with no user would count as the owner of a row
  // whose `user_name` reads as empty.
  if (!cfg.CurrentUser.empty() && cfg.CurrentUser == params::StrFromMap(row, "user_name")) return true;
  return perm::Contains(perms, path);
}

tl::expected<jsonv::Object, codes::CliError> PrepareWdlRmTarget(client::Client& c, const config::Config& cfg,
                                                                const std::vector<std::string>& perms,
                                                                const RmTarget& target, const std::string& version) {
  VORN_TRY_ASSIGN(auto row, ResolveWdlRmRow(c, cfg.CurrentProject, target.value, target.by_id));
  // Checked before the permission, so a missing version is reported even to a user who may not
  // delete the workflow.
  if (!WdlRowHasVersion(row, version)) return tl::unexpected(WdlRmVersionNotFoundErr(target.value, version));
  if (!OwnerOrPermitted(cfg, perms, row, perm::kWorkflowDelete)) {
    return tl::unexpected(WdlError(codes::kWdlPermissionDenied,
                                   {{"detail_message_zh", "无权限删除流程 " + target.value},
                                    {"detail_message_en", "No permission to delete workflow " + target.value}}));
  }
  return row;
}

tl::expected<void, codes::CliError> DeleteValidatedWdl(client::Client& c, const config::Config& cfg,
                                                       const jsonv::Object& row, const RmTarget& target,
                                                       const std::string& version) {
  const auto [zone, project] = data::ZoneProjectFromCfg(&cfg);
  client::Query q{{"project", {project}}, {"zone", {zone}}};
  if (!cfg.Lang.empty()) q["lang"] = {cfg.Lang};
  // The id comes from the resolved row, not from the target, which may be a name. Id "42" and
  // version "v1" give /workflow/api/v1/workflows/42/v1/.
  const std::string path = "/workflow/api/v1/workflows/" + client::PathSegmentEscape(params::StrFromMap(row, "id")) +
                           "/" + client::PathSegmentEscape(version) + "/";
  auto resp = c.Do(client::WithModule({}, "workflow"), "DELETE", path,
                   {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(MapWdlRmAPIError(codes::Error(std::move(resp.error())), target.value));
  return {};
}

std::vector<RmResultItem> BuildWdlRmResultItems(const std::vector<RmTarget>& targets, const RmErrors& errors) {
  std::vector<RmResultItem> out;
  for (const auto& t : targets) {
    // Looked up by text alone, so the keys of `errors` must be the targets' own `value`; a target
    // without an entry counts as deleted.
    auto it = errors.find(t.value);
    if (it == errors.end()) {
      out.push_back({t.value, "success", "-"});
    } else {
      out.push_back({t.value, "failed", WdlRmResultMessage(&it->second)});
    }
  }
  return out;
}

std::string WdlRmResultMessage(const codes::CliError* err) {
  if (err == nullptr) return "-";
  switch (err->CliCode()) {
    case codes::kWdlListFailed: {
      const jsonv::Value* reason = err->data.get("reason");
      // A reason that is absent, not a string or any other text reads as a missing workflow.
      const bool version = reason != nullptr && reason->is_string() && reason->as_string() == "version_not_found";
      return version ? "Workflow version not found" : "Workflow not found";
    }
    case codes::kWdlPermissionDenied: return "Permission denied";
    case codes::kWdlParameterError: return "Parameter error";
    case codes::kWdlProtected: return "Cannot delete protected workflow";
    default: break;
  }
  const jsonv::Value* en = err->data.get("detail_message_en");
  if (en != nullptr && en->is_string() && !en->as_string().empty()) return en->as_string();
  // Last resort when the error carries no English detail: the entry's English message, or its type
  // when that is empty too.
  return err->entry.msg_en.empty() ? err->entry.type : err->entry.msg_en;
}

}  // namespace wdl
