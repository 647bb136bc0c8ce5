/*
 * Resolves an identifier to a workflow row, then checks, reads and rewrites one version of that
 * workflow. RunWdlEdit drives the steps: the row supplies the id and feeds the permission and
 * version checks, the id and the current version form the request path, and the detail read from
 * that path is the base of the form sent back to it. A failed step ends the run, so the PUT goes
 * out only after all the checks have passed. Errors from the look-up and from both requests are
 * translated into the edit's own codes on the way.
 */
#include "wdl/edit.h"

#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "params/accessors.h"
#include "perm/perm.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "wdl/edit_form.h"
#include "wdl/errors.h"
#include "wdl/lookup.h"
#include "wdl/rm.h"
#include "wdl/versions.h"

namespace wdl {
namespace {

codes::CliError NotFound(const std::string& id_text, const std::string& version) {
  const std::string identifier = text::CapQuoted(id_text);
  return WdlError(codes::kWdlEditNotFound,
                  {{"detail_message_zh", "流程 " + identifier + " 版本 " + version + " 不存在"},
                   {"detail_message_en", "Workflow " + identifier + " version " + version + " not found"}});
}

codes::CliError NoEditPermission(const std::string& id_text) {
  const std::string identifier = text::CapQuoted(id_text);
  return WdlError(codes::kWdlEditPermissionDenied, {{"detail_message_zh", "无权限编辑流程 " + identifier},
                                                    {"detail_message_en", "No permission to edit workflow " + identifier}});
}

// Works on its own copy of the error, whose data must already be an object. The key is set even
// when the message is empty.
codes::CliError WithAPIMsg(codes::CliError e, const std::string& msg) {
  e.data.as_object().set("api_msg", msg);
  return e;
}

// The row the identifier names, with the look-up's not-found and
// several-matches errors turned into the edit's own.
tl::expected<jsonv::Object, codes::CliError> ResolveWdlEditTarget(client::Client& c, const std::string& project,
                                                                  const EditParams& p) {
  auto row = ResolveWdlRmRow(c, project, p.identifier, p.by_id);
  if (row) return row;
  // Two codes are translated: kWdlListFailed becomes the edit's not-found error, and
  // kWdlParameterError becomes kWdlBadInput with both of its messages kept. Any other error is
  // returned as it came.
  const codes::CliError& e = row.error();
  if (e.CliCode() == codes::kWdlListFailed) return tl::unexpected(NotFound(p.identifier, p.current_version));
  if (e.CliCode() == codes::kWdlParameterError) {
    return tl::unexpected(WdlError(codes::kWdlBadInput,
                                   {{"detail_message_zh", e.Msg("zh")}, {"detail_message_en", e.Msg("en")}}));
  }
  return row;
}

// Id and version are escaped one by one, before the slashes between them are added. The detail GET
// and the saving PUT both use this path, so they address the same version.
std::string VersionPath(const std::string& id, const std::string& version) {
  return "/workflow/api/v1/workflows/" + client::PathSegmentEscape(id) + "/" + client::PathSegmentEscape(version) +
         "/";
}

// The whole answer body as an object; an empty body an empty object.
tl::expected<jsonv::Object, std::string> BodyObject(const client::Response& r) {
  // A JSON null below is treated like an empty body. What an empty object means is left to the
  // callers: FetchWdlEditDetail takes it for a missing version, RunWdlEdit for an answer without
  // keys.
  if (r.RawBody.empty()) return jsonv::Object::Map();
  VORN_TRY_ASSIGN(auto parsed, r.ParseBody());
  const jsonv::Value& v = *parsed;
  if (v.is_null()) return jsonv::Object::Map();
  if (!v.is_object()) return tl::unexpected(std::string("cannot read ") + jsonv::KindName(v) + " as an object");
  return v.as_object();
}

tl::expected<jsonv::Object, codes::CliError> FetchWdlEditDetail(client::Client& c, const std::string& project,
                                                                const std::string& id, const std::string& version) {
  auto resp = c.Do(client::WithModule({}, "workflow"), "GET", VersionPath(id, version),
                   {client::WithQuery({{"project", {project}}, {"read_source", {"true"}}}), client::WithDomain(),
                    client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(MapWdlEditAPIError(resp.error(), id, version));
  auto detail = BodyObject(*resp);
  // A body that cannot be read is reported under the not-found code as well, with the reason in
  // `error`.
  if (!detail) {
    return tl::unexpected(WdlError(codes::kWdlEditNotFound, {{"detail_message_zh", "读取流程详情失败"},
                                                             {"detail_message_en", "Failed to read workflow detail"},
                                                             {"error", "unmarshal workflow detail: " + detail.error()}}));
  }
  // Without this check an empty detail would go on to a form with none of the version's own fields
  // in it.
  if (detail->empty()) return tl::unexpected(NotFound(id, version));
  return std::move(*detail);
}

jsonv::Object ResultRecord(const std::string& id, const std::string& version, const jsonv::Object& answer) {
  jsonv::Object out = jsonv::Object::Map();
  out.set("id", id);
  out.set("name", params::StrFromMap(answer, "name"));
  out.set("version", version);
  const std::string status = params::StrFromMap(answer, "status");
  out.set("status", status.empty() ? "active" : status);
  out.set("message", kWdlEditDone);
  // Keys already set win over the answer's own, so an answer cannot replace `version` or
  // `message`. For example, {"status":"","owner":"x"} gives status "active" and owner "x".
  for (const auto& m : answer.members()) {
    if (!out.contains(m.first)) out.set(m.first, m.second);
  }
  return out;
}

}  // namespace

bool IsWdlEditVersionAPIError(std::string_view msg) {
  // The Chinese word has no case, so it is searched for in the message as it stands; only the
  // English one needs the lowered copy.
  return text::LowerASCII(msg).find("version") != std::string::npos || msg.find("版本") != std::string_view::npos;
}

codes::CliError MapWdlEditAPIError(const codes::CliError& err, const std::string& identifier,
                                   const std::string& version) {
  const std::string msg = CliErrorAPIMsg(err);
  const int64_t status = CliErrorHTTPStatus(err);
  // The exit code is looked at before the HTTP status, so an error with exit code 5 and status 403
  // is reported as not found, not as a refusal.
  if (err.ExitCode() == 4) return WithAPIMsg(NoEditPermission(identifier), msg);
  if (err.ExitCode() == 5 || status == 404) return WithAPIMsg(NotFound(identifier, version), msg);
  if (status == 403) return WithAPIMsg(NoEditPermission(identifier), msg);
  // This comes after the refusals and missing resources, which get their own error even when the
  // server sent no message.
  if (msg.empty()) return err;
  const int code = IsWdlEditVersionAPIError(msg) ? codes::kWdlEditBadVersion : err.CliCode();
  return WdlError(code, {{"detail_message_zh", msg}, {"detail_message_en", msg}, {"api_msg", msg}});
}

tl::expected<jsonv::Object, codes::CliError> RunWdlEdit(client::Client& c, const config::Config& cfg,
                                                        const EditParams& p) {
  const std::string& project = cfg.CurrentProject;
  VORN_TRY_ASSIGN(auto row, ResolveWdlEditTarget(c, project, p));
  const std::string id = params::StrFromMap(row, "id");
  // The id becomes a segment of the request path, so a row without one cannot be edited and counts
  // as not found.
  if (id.empty()) return tl::unexpected(NotFound(p.identifier, p.current_version));

  auto perms = perm::FetchUserPerm(c, project);
  // When the permissions cannot be read, the edit stops under the same code as a refusal, with the
  // cause in `error`; it does not go on without knowing them.
  if (!perms) {
    return tl::unexpected(WdlError(codes::kWdlEditPermissionDenied,
                                   {{"detail_message_zh", "查询用户权限失败"},
                                    {"detail_message_en", "Failed to query user permissions"},
                                    {"error", perms.error().Text()}}));
  }
  if (!OwnerOrPermitted(cfg, *perms, row, perm::kWorkflowEdit)) {
    return tl::unexpected(NoEditPermission(p.identifier));
  }
  // Checked before the detail is fetched, so a refused version or name costs no further request.
  VORN_TRY(ValidateNewVersionAgainstMax(row, p.current_version, p.new_version, p.new_name));
  VORN_TRY_ASSIGN(auto detail, FetchWdlEditDetail(c, project, id, p.current_version));

  const auto [zone, code] = data::ZoneProjectFromCfg(&cfg);
  // The form carries the project code taken from the configuration by ZoneProjectFromCfg, while
  // the query below carries CurrentProject.
  auto body = BuildWdlEditMultipart(detail, code, p);
  if (!body) {
    return tl::unexpected(WdlError(codes::kWdlEditBadConfig, {{"detail_message_zh", "构建编辑表单失败"},
                                                              {"detail_message_en", "Failed to build edit form"},
                                                              {"error", body.error()}}));
  }
  client::Query q{{"project", {project}}, {"zone", {zone}}};
  if (!cfg.Lang.empty()) q["lang"] = {cfg.Lang};
  auto resp = c.Do(client::WithModule({}, "workflow"), "PUT", VersionPath(id, p.current_version),
                   {client::WithQuery(std::move(q)),
                    client::WithRawBody(std::move(body->content_type), std::move(body->body)), client::WithDomain()});
  // This error names the workflow as the user gave it; errors from FetchWdlEditDetail name the
  // resolved id.
  if (!resp) return tl::unexpected(MapWdlEditAPIError(resp.error(), p.identifier, p.current_version));
  auto answer = BodyObject(*resp);
  // The save has already succeeded, so an answer that cannot be read is no failure. The record is
  // then filled from the detail fetched before the PUT, and its name and status are the ones from
  // before the edit.
  return ResultRecord(id, p.current_version, answer ? *answer : detail);
}

}  // namespace wdl
