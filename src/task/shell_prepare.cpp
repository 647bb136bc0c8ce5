/*
 * Builds a ShellTask from command-line input and server look-ups without submitting it.
 * PrepareShellTask checks the output path, gathers the lines and enciphers them before its first
 * request, so a mistake there costs no network traffic; the look-ups then run one after another,
 * and the first failure ends the work. Mounts that are not found do not fail it: they come back
 * beside the task, and MountsMissing can turn them into an error.
 */
#include "task/shell_prepare.h"

#include <utility>

#include "codes/try.h"
#include "data/workspace.h"
#include "task/batch.h"
#include "task/mount.h"
#include "task/resource.h"
#include "task/run_failed.h"
#include "task/shell_cipher.h"

namespace task {
namespace {

tl::unexpected<codes::CliError> Failed(const std::string& error) { return tl::unexpected(RunFailed(error)); }

// The lines of -i or of the command file, checked against each other and
// the other required inputs.
tl::expected<std::vector<std::string>, codes::CliError> ShellLines(ShellRequest& r) {
  std::vector<std::string> lines;
  for (std::string& v : r.lines) {
    // Empty items go first, so an empty -i text does not clash with a command file. The strings
    // are moved out, which leaves r.lines spent.
    if (!v.empty()) lines.push_back(std::move(v));
  }
  if (!lines.empty() && !r.path.empty()) return Failed("-i/--input 和 -p/--path 不能同时使用");
  if (r.resource.empty()) return Failed("-l 必填");
  if (r.image.empty()) return Failed("--image 必填");
  // The list may be empty here: having neither -i text nor a command file is not an error.
  if (r.path.empty()) return lines;
  auto read = ReadShellFile(r.path);
  if (!read) return Failed(read.error());
  return std::move(*read);
}

}  // namespace

tl::expected<PreparedShellTask, codes::CliError> PrepareShellTask(client::Client& http, ShellRequest request) {
  auto output_path = CheckOutputPath(request.output_path);
  if (!output_path) return Failed(output_path.error());
  VORN_TRY_ASSIGN(auto lines, ShellLines(request));
  PreparedShellTask out;
  ShellTask& t = out.task;
  // With no lines nothing is enciphered, so a missing passphrase is no error then.
  if (!lines.empty()) {
    // The plain lines are let go once enciphered.
    auto shells = EncryptShells(request.passphrase, std::exchange(lines, {}));
    if (!shells) return Failed("脚本加密失败: " + shells.error());
    t.shells = std::move(*shells);
  }

  const std::string& project = request.project;
  VORN_TRY_ASSIGN(auto project_name, FetchProjectName(http, project));
  auto size = ParseResourceFlag(request.resource);
  if (!size) return Failed(size.error());
  VORN_TRY_ASSIGN(auto resource_id, GetResourceID(http, size->resource_type, size->model, request.resource));
  VORN_TRY_ASSIGN(auto workspace, data::FetchWorkspace({}, http, project));

  t.task_name = request.name.empty() ? DefaultTaskName(project_name, request.now) : request.name;
  t.workspace_id = workspace.id;
  t.resource_type = size->resource_type;
  t.resource_id = resource_id;
  t.project_id = project;
  t.project_name = project_name;
  t.image = request.image;
  t.model = size->model;
  // A path of blanks has already failed in CheckOutputPath, so an empty one here means that none
  // was given.
  t.virtual_path = output_path->empty() ? kDefaultVirtualPath : *output_path;
  if (!request.mount.empty()) {
    VORN_TRY_ASSIGN(auto lookup, GetMountList(http, project, request.zone, kMountSubnet, SplitTaskIDs(request.mount)));
    t.mounts = std::move(lookup.items);
    out.missing_mounts = std::move(lookup.missing);
  }
  return out;
}

codes::CliError MountsMissing(const std::vector<std::string>& missing) {
  std::string joined;
  for (size_t i = 0; i < missing.size(); ++i) joined += (i == 0 ? "" : " ") + missing[i];
  return RunFailed(joined + " 文件不存在");
}

}  // namespace task
