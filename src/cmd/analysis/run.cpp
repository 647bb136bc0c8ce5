// vorn analysis run: submits an offline shell task with its lines
// enciphered, its machine size, image and mounted files.
#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>
#include <utility>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "cmd/task_run_table.h"
#include "codes/names.h"
#include "config/config.h"
#include "data/workspace.h"
#include "output/width.h"
#include "task/batch.h"
#include "task/mount.h"
#include "task/resource.h"
#include "task/shell_cipher.h"
#include "task/shell_run.h"
#include "text/text_util.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Run an offline analysis task (shell).\n\n"
    "Examples:\n"
    "  vorn analysis run -i \"sh /data/work/test.sh\" -l vf=32g,num_proc=8 --image <img> -o /Files/test0408 -m "
    "/Files/a.gef,/Files/b.gef\n"
    "  vorn analysis run -p /data/work/test2.sh -l vf=32g,num_proc=8 --image <img> -o /Files/qmt0402";

constexpr const char* kContinuePrompt = "是否继续投递？继续y 退出q";

std::vector<FlagDef> Defs() {
  return {
      {.name = "input", .shorthand = "i", .kind = FlagKind::StringArray, .help = "Command to run the task, repeatable"},
      {.name = "name", .shorthand = "n", .help = "Task name"},
      {.name = "path",
       .shorthand = "p",
       .help = "Batch submission file path; each line generates one task",
       .description = "Batch submission file path"},
      {.name = "resource",
       .shorthand = "l",
       .help = "Resource spec, e.g. vf=32g,num_proc=8[,gpu=L4]",
       .description = "Resource spec vf=*g,num_proc=*[,gpu=*]"},
      {.name = "image", .help = "Container image registry path"},
      {.name = "output_path", .shorthand = "o", .help = "Task output path"},
      {.name = "mount", .shorthand = "m", .help = "Mount data paths, comma-separated"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "analysis run",
          .description = "Run a personalized analysis offline task",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"}})};
}

tl::unexpected<codes::Error> RunFailed(const std::string& error) {
  return tl::unexpected(Fail(codes::kTaskRunFailed, error));
}

// Asks until the answer is one word: "y" (any case, blanks around it) goes
// on; "q", an empty line, several words or the end of input stop; any other
// word asks again. The prompt goes to `prompt_out` without a line end.
bool ConfirmContinue(std::istream& in, std::ostream& prompt_out, const std::string& prompt) {
  for (;;) {
    prompt_out << prompt << std::flush;
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream words(line);
    std::string word;
    std::string extra;
    if (!(words >> word) || (words >> extra)) return false;
    const std::string answer = text::LowerUnicode(text::TrimSpace(word));
    if (answer == "q") return false;
    if (answer == "y") return true;
  }
}

// Looks the mounted files up; reports the missing ones and asks whether to go
// on without them. The items found, or the user's stop as an error.
tl::expected<jsonv::Array, codes::Error> ResolveMounts(const Run& run, const std::string& project,
                                                        const std::string& mount) {
  // Split as task id lists are: at commas, trimmed, empty items kept (and
  // then always missing).
  const std::vector<std::string> paths = task::SplitTaskIDs(mount);
  auto lookup =
      task::GetMountList(*run.ctx.client, project, run.ctx.config->CurrentZoneCode(), task::kMountSubnet, paths);
  if (!lookup) return tl::unexpected(codes::Error(std::move(lookup.error())));
  if (lookup->missing.empty()) return std::move(lookup->items);

  // Standard error, so that a JSON result stays alone on standard output.
  std::ostream& err = run.ctx.err();
  std::string joined;
  for (size_t i = 0; i < lookup->missing.size(); ++i) {
    const std::string& p = lookup->missing[i];
    err << "不存在" << text::SanitizeText(p, text::Keep::Line) << "\n";
    joined += (i == 0 ? "" : " ") + p;
  }
  if (!ConfirmContinue(run.ctx.in(), err, kContinuePrompt)) return RunFailed(joined + " 文件不存在");
  return std::move(lookup->items);
}

RunResult RunShellTask(const Run& run, const std::string& project, const std::string& output_path) {
  const cli::Command& c = run.command;
  client::Client& http = *run.ctx.client;
  std::vector<std::string> lines;
  for (std::string& v : c.GetStringArray("input")) {
    if (!v.empty()) lines.push_back(std::move(v));
  }
  const std::string path = c.GetString("path");
  const std::string resource = c.GetString("resource");
  const std::string image = c.GetString("image");
  const std::string name = c.GetString("name");
  const std::string mount = c.GetString("mount");

  if (!lines.empty() && !path.empty()) return RunFailed("-i/--input 和 -p/--path 不能同时使用");
  if (resource.empty()) return RunFailed("-l 必填");
  if (image.empty()) return RunFailed("--image 必填");
  if (!path.empty()) {
    auto read = task::ReadShellFile(path);
    if (!read) return RunFailed(read.error());
    lines = std::move(*read);
  }
  task::ShellTask t;
  if (!lines.empty()) {
    // The plain lines are let go once enciphered.
    auto shells = task::EncryptShells(task::ShellPassphraseFromEnv(), std::exchange(lines, {}));
    if (!shells) return RunFailed("脚本加密失败: " + shells.error());
    t.shells = std::move(*shells);
  }

  auto project_name = task::FetchProjectName(http, project);
  if (!project_name) return tl::unexpected(codes::Error(std::move(project_name.error())));
  auto size = task::ParseResourceFlag(resource);
  if (!size) return RunFailed(size.error());
  auto resource_id = task::GetResourceID(http, size->resource_type, size->model, resource);
  if (!resource_id) return tl::unexpected(codes::Error(std::move(resource_id.error())));
  auto workspace = data::FetchWorkspace({}, http, project);
  if (!workspace) return tl::unexpected(codes::Error(std::move(workspace.error())));

  t.task_name = name.empty() ? task::DefaultTaskName(*project_name, std::time(nullptr)) : name;
  t.workspace_id = workspace->id;
  t.resource_type = size->resource_type;
  t.resource_id = *resource_id;
  t.project_id = project;
  t.project_name = *project_name;
  t.image = image;
  t.model = size->model;
  t.virtual_path = output_path.empty() ? task::kDefaultVirtualPath : output_path;
  if (!mount.empty()) {
    auto mounts = ResolveMounts(run, project, mount);
    if (!mounts) return tl::unexpected(std::move(mounts.error()));
    t.mounts = std::move(*mounts);
  }

  auto id = task::SubmitShellTask(http, t);
  if (!id) return tl::unexpected(codes::Error(std::move(id.error())));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", *id);
  return Emit(run, payload, {output::WithExitCode(0), output::WithTable(RenderTaskRunTable)});
}

RunResult RunTask(const Run& run) {
  auto project = AnalysisProject(run.ctx);
  if (!project) return tl::unexpected(project.error());
  auto output_path = task::CheckOutputPath(run.command.GetString("output_path"));
  if (!output_path) return RunFailed(output_path.error());
  return RunShellTask(run, *project, *output_path);
}

}  // namespace

CommandDef AnalysisRun() {
  return {.use = "run",
          .short_help = "Run an offline analysis task",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // extra words are ignored
          .flags = Flags,
          .schema = Spec,
          .run = RunTask};
}

}  // namespace cmd
