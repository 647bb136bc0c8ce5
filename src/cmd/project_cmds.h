#pragma once
// The commands of the `project` group, each built by its own source file and
// attached by the group's registration step (project.cpp).
#include <memory>
#include <string>

#include "cli/command.h"
#include "cmd/command_util.h"
#include "jsonv/value.h"
#include "project/create.h"
#include "project/list_query.h"

namespace config {
struct Config;
}

namespace cmd {

std::unique_ptr<cli::Command> NewProjectListCommand();
std::unique_ptr<cli::Command> NewProjectCurrentCommand();
std::unique_ptr<cli::Command> NewProjectSwitchCommand();
std::unique_ptr<cli::Command> NewProjectDetailCommand();
std::unique_ptr<cli::Command> NewProjectCreateCommand();
std::unique_ptr<cli::Command> NewProjectTagsCommand();
std::unique_ptr<cli::Command> NewProjectOmicsCommand();
std::unique_ptr<cli::Command> NewProjectOmicsToolsCommand();

void RegisterProjectListSchema();
void RegisterProjectShowSchemas();    // "project current", then "project detail"
void RegisterProjectSwitchSchema();
void RegisterProjectCreateSchema();
void RegisterProjectCatalogSchemas();  // "project omics_tools", "project omics", "project tags"

// The project list's pieces, apart for tests.
tl::expected<project::ListQuery, codes::Error> ResolveProjectListParams(const cli::Command& c);
struct ListZone {
  std::string code;
  std::string display;
};
tl::expected<ListZone, codes::Error> ResolveProjectListZone(Context& ctx, const std::string& zone_input);
// One row (record fields in the list's order).
jsonv::Value BuildProjectListItem(const project::ProjectRecord& r, int64_t failed, const project::BillingInfo* billing,
                                  const std::string& current_project, const std::string& lang);

// The inputs of `project create` from its flags and --json (40201 on bad input).
tl::expected<project::ProjectCreateParams, codes::Error> ResolveProjectCreateParams(const cli::Command& c);

}  // namespace cmd
