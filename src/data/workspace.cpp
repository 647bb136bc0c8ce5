/*
 * Fetches a project's workspace from the server and decodes the answer. FetchWorkspace posts the
 * project id and hands the raw body to DecodeWorkspaceBody, which tolerates absent and null parts
 * but stops at the first member of a wrong kind. The decoder accepts a missing id; FetchWorkspace
 * is the one that refuses it.
 */
#include "data/workspace.h"

#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/json.h"
#include "jsonv/members.h"

namespace data {
namespace {

// find_ci is asked just when find has no member, so a null value found by find still wins.
const jsonv::Value* Member(const jsonv::Object& o, const char* key) {
  const jsonv::Value* v = o.find(key);
  return v ? v : o.find_ci(key);
}

// A text member (null or absent: empty); another kind is a decoding error.
tl::expected<std::string, std::string> Text(const jsonv::Object& o, const char* key, const std::string& where) {
  const jsonv::Value* v = Member(o, key);
  if (!v || v->is_null()) return std::string();
  if (!v->is_string()) {
    return tl::unexpected(jsonv::Mismatch(*v, where, "string"));
  }
  return v->as_string();
}

// A null pointer is a success meaning absent or null, so callers must test it. The object is
// borrowed and lives no longer than the value v points to.
tl::expected<const jsonv::Object*, std::string> ObjectMember(const jsonv::Value* v, const std::string& where) {
  if (!v || v->is_null()) return nullptr;
  if (!v->is_object()) {
    return tl::unexpected(jsonv::Mismatch(*v, where, "object"));
  }
  return &v->as_object();
}

}  // namespace

tl::expected<Workspace, std::string> DecodeWorkspaceBody(const std::string& body) {
  Workspace ws;
  if (body.empty()) return ws;
  VORN_TRY_ASSIGN(auto parsed, jsonv::Parse(body));
  if (parsed.is_null()) return ws;
  if (!parsed.is_object()) {
    return tl::unexpected(jsonv::MismatchInto(parsed, "the workspace answer"));
  }
  const jsonv::Object& top = parsed.as_object();
  VORN_TRY_ASSIGN(auto data, ObjectMember(Member(top, "data"), "data"));
  if (data) {
    VORN_TRY_ASSIGN(auto id, Text(*data, "workspace_id", "data.workspace_id"));
    ws.id = id;
  }
  const jsonv::Value* list = Member(top, "env_list");
  if (list && !list->is_null()) {
    if (!list->is_array()) {
      return tl::unexpected(jsonv::Mismatch(*list, "env_list", "array"));
    }
    for (const auto& e : list->as_array()) {
      VORN_TRY_ASSIGN(auto entry, ObjectMember(&e, "env_list"));
      if (!entry) continue;  // a null entry decodes as an empty one
      VORN_TRY_ASSIGN(auto name, Text(*entry, "name", "env_list.name"));
      VORN_TRY_ASSIGN(auto value, Text(*entry, "value", "env_list.value"));
      // An entry without a name is stored under the empty key.
      ws.env[name] = value;
    }
  }
  return ws;
}

tl::expected<Workspace, codes::CliError> FetchWorkspace(const client::Context& ctx, client::Client& http,
                                                        const std::string& project_id) {
  jsonv::Object body = jsonv::Object::Record();
  body.set("project_id", project_id);
  VORN_TRY_ASSIGN(auto resp, http.Do(ctx, "POST", kWorkspacePath,
                                     {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain(),
                                      client::WithIdempotent(true)}));
  auto ws = DecodeWorkspaceBody(resp.RawBody);
  if (!ws) {
    return tl::unexpected(codes::New(codes::kTaskRunFailed, codes::ErrorDetail("unmarshal workspace: " + ws.error())));
  }
  // An empty or null body decodes without error into a workspace with no id, so this test is what
  // turns such an answer into a failure.
  if (ws->id.empty()) {
    return tl::unexpected(codes::New(codes::kTaskRunFailed, codes::ErrorDetail("get_workspace 返回 workspace_id 为空")));
  }
  return std::move(*ws);
}

}  // namespace data
