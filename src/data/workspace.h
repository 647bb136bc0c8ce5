#pragma once
// The user's online workspace in a project: its id and environment.
#include <map>
#include <string>

#include <tl/expected.hpp>

#include "client/client.h"
#include "codes/cli_error.h"

namespace data {

inline constexpr const char* kWorkspacePath = "/mirabook/api/vorn_claw/get_workspace";

struct Workspace {
  std::string id;
  std::map<std::string, std::string> env;  // env_list by name; a later entry wins
};

// POST {"project_id": project_id} with the current domain. Client failures
// come back unchanged (the caller's context picks the fallback row); an
// undecodable body fails with 81201 {"error":"unmarshal workspace: ..."} and
// an empty workspace_id with 81201 {"error":"get_workspace 返回 workspace_id 为空"}.
// env_list is read beside data at the top of the body.
tl::expected<Workspace, codes::CliError> FetchWorkspace(const client::Context& ctx, client::Client& http,
                                                        const std::string& project_id);

// The decoding of the whole answer body (empty: an empty workspace).
tl::expected<Workspace, std::string> DecodeWorkspaceBody(const std::string& body);

}  // namespace data
