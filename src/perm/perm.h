#pragma once
// The current user's permissions in a project: the platform's tree of
// permission codes flattened into colon-joined paths
// ("project_management:workflow_analysis:workflow:detail"), and the exact
// membership test every check uses.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace perm {

// The paths the workflow catalogue asks for.
inline constexpr std::string_view kWorkflowDetail = "project_management:workflow_analysis:workflow:detail";
inline constexpr std::string_view kWorkflowEdit = "project_management:workflow_analysis:tool:edit";
inline constexpr std::string_view kWorkflowDelete = "project_management:workflow_analysis:workflow:delete";

// The path of every leaf below `tree`, each the codes from the top down
// joined by ":" (after `prefix` and ":" when a prefix is given). A member
// whose value is an object with at least one member is a branch; any other
// value makes it a leaf.
std::vector<std::string> ExtractPermPaths(const jsonv::Object& tree, const std::string& prefix = "");

// The paths of the answer's `codeTree`; empty for no answer, no `codeTree`
// or a `codeTree` that is not an object.
std::vector<std::string> ParseUserPermData(const jsonv::Value* data);

// Whether some element equals `path` exactly (whole text, case counts).
bool Contains(const std::vector<std::string>& paths, std::string_view path);

// GET getUserPermTree for `project`: the user's permission paths there. A
// failed request comes back as the client's CLI error; an answer whose data
// is not an object (nor empty or null) as the plain error
// "unmarshal user perm: ...".
tl::expected<std::vector<std::string>, codes::Error> FetchUserPerm(client::Client& c, const std::string& project);

}  // namespace perm
