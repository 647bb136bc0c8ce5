#pragma once
// The container size that `terminal open --resource_id` asks for, checked
// against the sizes the assistant service offers the project.
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "terminal/ruzivar_client.h"

namespace terminal {

struct ChosenResource {
  std::string id;     // the size's id, trimmed
  std::string label;  // "Label (model)", or whichever of the two is set
};

// The first size whose trimmed id, or else whose trimmed model value, equals
// the trimmed request (exact, case-sensitive). No match: 83004 with the
// "无效的 resource_id" error and a hint naming the valid ids.
tl::expected<ChosenResource, codes::CliError> ResolveResourceFromItems(const std::vector<ResourceOption>& sizes,
                                                                       std::string_view requested);

// A blank request chooses nothing and asks nothing; otherwise the project's
// sizes are fetched (a failure is 83004) and looked up as above.
tl::expected<ChosenResource, codes::CliError> ResolveResourceID(const RuzivarClient& rc, std::string_view accessToken,
                                                                std::string_view userID, std::string_view projectID,
                                                                std::string_view zone, std::string_view requested);

}  // namespace terminal
