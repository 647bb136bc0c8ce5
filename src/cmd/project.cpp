// The `project` group: its commands, their flags and schemas, attached to the root.
#include "cmd/project_cmds.h"
#include "cmd/registry.h"

// Adding a command takes two steps that are kept apart here: attaching it to the group and
// registering its schema. The eight commands are covered by five schema calls, so the two lists do
// not pair up line by line.
VORN_REGISTER_COMMANDS(project) {
  cli::Command& group = cmd::Group(root, "project", "Project management");
  group.long_help = "Manage VORN Cloud projects: ls, switch, current, detail, tags, omics, and omics_tools.";
  group.AddCommand(cmd::NewProjectCreateCommand());
  group.AddCommand(cmd::NewProjectListCommand());
  group.AddCommand(cmd::NewProjectCurrentCommand());
  group.AddCommand(cmd::NewProjectSwitchCommand());
  group.AddCommand(cmd::NewProjectDetailCommand());
  group.AddCommand(cmd::NewProjectTagsCommand());
  group.AddCommand(cmd::NewProjectOmicsCommand());
  group.AddCommand(cmd::NewProjectOmicsToolsCommand());
  cmd::RegisterProjectListSchema();
  cmd::RegisterProjectShowSchemas();
  cmd::RegisterProjectSwitchSchema();
  cmd::RegisterProjectCreateSchema();
  cmd::RegisterProjectCatalogSchemas();
}
