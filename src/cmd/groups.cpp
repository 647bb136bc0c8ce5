// The command tree: the groups under the root, in order, each with its
// commands in order, and the top-level login and logout.
#include "cmd/commands.h"
#include "cmd/root.h"

namespace cmd {

// Builds the whole tree in one pass and hands ownership to the caller. The definitions come from
// factory functions: HistoryLs(), for one, returns a CommandDef whose flags, schema and run
// members are functions, so building the tree does not run the command. The order of calls here,
// and of the entries inside each list, is the order of the tree, so moving a line moves the
// command.
std::unique_ptr<cli::Command> BuildRoot() {
  auto root = NewRootCommand();
  // The long text names the subcommands by hand and does not follow the list: it puts consume
  // last, while the list attaches it after log. A command added to the list has to be added to the
  // text as well.
  AttachGroup(*root, {"analysis", "Offline analysis and task management",
                      "Manage VORN Cloud offline analysis tasks: ls, run, info, log, start, cancel, rm, consume.",
                      {AnalysisLs(),
                       AnalysisRun(),
                       AnalysisInfo(), AnalysisLog(), AnalysisConsume(), AnalysisStart(), AnalysisCancel(),
                       AnalysisRm()}});
  AttachGroup(*root, {"auth", "Authentication management",
                      "Manage authentication: login with a Personal Access Token (PAT) and logout.",
                      {AuthLogin(), AuthLogout()}});
  // Login and logout appear twice, under `auth` and directly under the root. AuthLogin() and
  // AuthLogout() are called again here so that each place gets a definition of its own, made from
  // the same source; a change inside the factory therefore reaches both.
  AttachCommand(*root, AuthLogin());
  AttachCommand(*root, AuthLogout());
  AttachGroup(*root, {"billing", "Billing group management",
                      "Manage VORN Cloud billing groups: list groups available to the current user.",
                      {BillingLs()}});
  AttachGroup(*root, {"config", "CLI configuration management",
                      "Manage the local CLI configuration file (~/.vorn/config.yaml).",
                      {ConfigInit(), ConfigShow(), ConfigGet(), ConfigSet(), ConfigLanguage()}});
  // The subcommand line is plain text kept in step by hand; its eleven names stand in the same
  // order as the eleven entries below it.
  AttachGroup(*root, {"data", "Data file management",
                      "Manage the data files of the current project on the VORN Cloud platform.\n\n"
                      "Subcommands: ls, find, info, cd, pwd, rm, upload, download, copy, move, push",
                      {DataLs(), DataFind(), DataInfo(), DataCd(), DataPwd(), DataRm(), DataUpload(), DataDownload(),
                       DataCopy(), DataMove(), DataPush()}});
  // The database path in this text is for the reader only. The history commands open whatever
  // config::HistoryDBPath() returns, so moving the database means editing this sentence too.
  AttachGroup(*root, {"history", "Command execution history",
                      "View and manage local command execution history stored in ~/.cache/vorn/history.db.",
                      {HistoryLs(), HistoryGet()}});
  AttachGroup(*root, {"image", "Image management",
                      "Manage VORN Cloud images: list project/private images and public library images, and query "
                      "image details.",
                      {ImageLs(), ImageInfo()}});
  AttachGroup(*root, {"project", "Project management",
                      "Manage VORN Cloud projects: ls, switch, current, detail, tags, omics, and omics_tools.",
                      {ProjectCreate(), ProjectLs(), ProjectCurrent(), ProjectSwitch(), ProjectDetail(),
                       ProjectTags(), ProjectOmics(), ProjectOmicsTools()}});
  AttachGroup(*root, {"region", "Region (zone) management",
                      "Manage VORN Cloud regions (zones): ls, switch, and show current.",
                      {RegionLs(), RegionSwitch(), RegionCurrent()}});
  AttachGroup(*root, {"table", "Table management", "Manage VORN Cloud tables (Excel): ls, find, info.",
                      {TableLs(), TableFind(), TableInfo()}});
  // The last paragraph tells users what open and close do to the configuration file, so it has to
  // change whenever those two commands store or clear something else.
  AttachGroup(*root, {"terminal", "Online container (Kivu) operations",
                      "Manage the Mirabook/Kivu online container:\n"
                      "list resource sizes, open/close the workspace, exec/read/write files, and transfer files "
                      "between local disk and the container.\n\n"
                      "Open persists terminal_url + terminal_token to ~/.vorn/config.yaml; close clears them.",
                      {TerminalLsResource(), TerminalOpen(), TerminalClose(), TerminalExec(), TerminalRead(),
                       TerminalCreate(), TerminalUpload(), TerminalDownload(), TerminalEdit()}});
  AttachGroup(*root, {"workflow", "Workflow analysis and task management",
                      "Manage workflow analysis on the platform: list workflows, query details, and submit and\n"
                      "manage workflow tasks.",
                      {WorkflowLs(), WorkflowInfo(), WorkflowPlan(), WorkflowCheckParameter(), WorkflowRun(),
                       WorkflowTasks(), WorkflowTaskInfo(), WorkflowTaskLog(), WorkflowStart(), WorkflowCancel(),
                       WorkflowRm(), WorkflowEdit()}});
  // The tree is complete only at this point; a group attached after this line would never be
  // reached.
  return root;
}

}  // namespace cmd
