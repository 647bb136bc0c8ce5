// The command tree: the groups under the root, in order, each with its
// commands in order, and the top-level login and logout.
#include "cmd/commands.h"
#include "cmd/root.h"

namespace cmd {

std::unique_ptr<cli::Command> BuildRoot() {
  auto root = NewRootCommand();
  AttachGroup(*root, {"auth", "Authentication management",
                      "Manage authentication: login with a Personal Access Token (PAT) and logout.",
                      {AuthLogin(), AuthLogout()}});
  AttachCommand(*root, AuthLogin());
  AttachCommand(*root, AuthLogout());
  AttachGroup(*root, {"billing", "Billing group management",
                      "Manage VORN Cloud billing groups: list groups available to the current user.",
                      {BillingLs()}});
  AttachGroup(*root, {"config", "CLI configuration management",
                      "Manage the local CLI configuration file (~/.vorn/config.yaml).",
                      {ConfigInit(), ConfigShow(), ConfigGet(), ConfigSet(), ConfigLanguage()}});
  AttachGroup(*root, {"data", "Data file management",
                      "Manage the data files of the current project on the VORN Cloud platform.\n\n"
                      "Subcommands: ls, find, info, cd, pwd, rm, upload, download, copy, move, push",
                      {DataLs(), DataCd(), DataPwd(), DataFind(), DataInfo(), DataRm(),
                       DataCopy(), DataMove(), DataPush()}});
  AttachGroup(*root, {"history", "Command execution history",
                      "View and manage local command execution history stored in ~/.cache/vorn/history.db.",
                      {HistoryLs(), HistoryGet()}});
  AttachGroup(*root, {"project", "Project management",
                      "Manage VORN Cloud projects: ls, switch, current, detail, tags, omics, and omics_tools.",
                      {ProjectCreate(), ProjectLs(), ProjectCurrent(), ProjectSwitch(), ProjectDetail(),
                       ProjectTags(), ProjectOmics(), ProjectOmicsTools()}});
  AttachGroup(*root, {"region", "Region (zone) management",
                      "Manage VORN Cloud regions (zones): ls, switch, and show current.",
                      {RegionLs(), RegionSwitch(), RegionCurrent()}});
  AttachGroup(*root, {"table", "Table management", "Manage VORN Cloud tables (Excel): ls, find, info.",
                      {TableLs(), TableFind(), TableInfo()}});
  return root;
}

}  // namespace cmd
