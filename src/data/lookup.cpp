/*
 * Finds remote entries by path and the zone of a project, reporting each failure under a code
 * chosen by the caller. The path look-ups are layered: the short forms pass an empty project and
 * zone to the InProject forms, and the directory form runs the object look-up and then checks the
 * type. The zone look-up stands apart, with its own request to the project service. Error details
 * are small JSON objects holding an "error" text and usually the path or project concerned.
 */
#include "data/lookup.h"

#include "client/client.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/path.h"
#include "data/query.h"
#include "jsonv/members.h"

namespace data {
namespace {

// Gathers the pairs into one JSON object that becomes the error's detail; the caller's code is
// passed on unchanged.
codes::CliError Fail(int code, std::initializer_list<std::pair<const char*, std::string>> kv) {
  jsonv::Object m;
  for (const auto& [k, v] : kv) m.set(k, v);
  return codes::New(code, jsonv::Value(std::move(m)));
}

constexpr const char* kProjectDetailPath = "/api/project/vornProject/getDetailByCode";

// One text member of the project detail; a member of another kind is a
// decoding failure (null counts as empty).
tl::expected<std::string, std::string> TextMember(const jsonv::Object& o, const char* key) {
  const jsonv::Value* v = o.find(key);
  // The exact key wins; a spelling that differs only in case is tried when the exact one is
  // absent.
  if (!v) v = o.find_ci(key);
  if (!v || v->is_null()) return std::string();
  if (!v->is_string()) {
    return tl::unexpected(jsonv::Mismatch(*v, key, "string"));
  }
  return v->as_string();
}

}  // namespace

tl::expected<MetaQueryRecord, codes::CliError> LookupObjectByPathInProject(config::Config* cfg, client::Client& http,
                                                                           const std::string& abs_path, int fail_code,
                                                                           const std::string& project_id,
                                                                           const std::string& zone) {
  std::string path = abs_path;
  // Only one trailing slash is cut: "/Files/a/" is queried as "/Files/a". Both "" and "/" end up
  // empty and fail below before any query is made.
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (path.empty()) return tl::unexpected(Fail(fail_code, {{"error", "empty path"}}));
  PathResolver resolver(cfg, http);
  auto rec = resolver.QueryByPathInProject(path, project_id, zone);
  // The resolver's own error is reduced to its text, so callers see only fail_code, with the
  // shortened path beside the message.
  if (!rec) return tl::unexpected(Fail(fail_code, {{"error", rec.error().Error()}, {"path", path}}));
  return std::move(*rec);
}

tl::expected<MetaQueryRecord, codes::CliError> LookupObjectByPath(config::Config* cfg, client::Client& http,
                                                                  const std::string& abs_path, int fail_code) {
  return LookupObjectByPathInProject(cfg, http, abs_path, fail_code, "", "");
}

tl::expected<MetaQueryRecord, codes::CliError> LookupDirectoryByPathInProject(config::Config* cfg,
                                                                              client::Client& http,
                                                                              const std::string& dir_path,
                                                                              int fail_code,
                                                                              const std::string& project_id,
                                                                              const std::string& zone) {
  VORN_TRY_ASSIGN(auto rec, LookupObjectByPathInProject(cfg, http, dir_path, fail_code, project_id, zone));
  // The look-up has succeeded by now, so an existing entry of another type fails with the same
  // code as a missing one, and only the message tells them apart.
  if (rec.DataType.value == kDataTypeDirectory) return rec;
  return tl::unexpected(Fail(fail_code, {{"error", "not a directory: " + dir_path}, {"path", dir_path}}));
}

tl::expected<MetaQueryRecord, codes::CliError> LookupDirectoryByPath(config::Config* cfg, client::Client& http,
                                                                     const std::string& dir_path, int fail_code) {
  return LookupDirectoryByPathInProject(cfg, http, dir_path, fail_code, "", "");
}

tl::expected<std::string, codes::CliError> GetProjectZone(config::Config* cfg, client::Client& http,
                                                          const std::string& project_code,
                                                          const std::string& fallback_zone, int fail_code) {
  // The fallback zone is used solely for the current project, which needs no request. For another
  // project, or without a configuration, the server has to name the zone; a failed or empty answer
  // never falls back to this value.
  if (cfg && project_code == cfg->CurrentProject) return fallback_zone;
  auto resp = http.Do(client::WithModule({}, "project"), "GET", kProjectDetailPath,
                       {client::WithQuery({{"code", {project_code}}}), client::WithDomain(),
                        client::WithIdempotent(true)});
  if (!resp) return tl::unexpected(Fail(fail_code, {{"error", resp.error().Error()}, {"project", project_code}}));
  // Absent or null data skips the decoding and ends in the "project zone not found" error at the
  // bottom.
  if (resp->Data && !resp->Data->is_null()) {
    if (!resp->Data->is_object()) {
      return tl::unexpected(
          Fail(fail_code, {{"error", jsonv::MismatchInto(*resp->Data, "project detail")}, {"project", project_code}}));
    }
    // The whole detail is decoded before a zone is picked: a member of the
    // wrong kind fails even when an earlier one holds a zone.
    std::vector<std::string> zones;
    // The order of the keys is their priority, as zones keeps it for the loop below. An empty
    // "zone" with "dataZone" set to "z1" gives "z1".
    for (const char* key : {"zone", "dataZone", "projectZone"}) {
      auto z = TextMember(resp->Data->as_object(), key);
      // A number under any of these keys ends the look-up here, while a missing or null member
      // just adds an empty text.
      if (!z) return tl::unexpected(Fail(fail_code, {{"error", z.error()}, {"project", project_code}}));
      zones.push_back(std::move(*z));
    }
    for (const auto& z : zones) {
      if (!z.empty()) return z;
    }
  }
  // Reached when the answer carried no data or when all three members were empty.
  return tl::unexpected(Fail(fail_code, {{"error", "project zone not found"}, {"project", project_code}}));
}

}  // namespace data
