// vorn analysis run: submits an offline shell task with its lines
// enciphered, its machine size, image and mounted files.
#include <ctime>
#include <istream>
#include <ostream>
#include <sstream>

#include "client/client.h"
#include "cmd/analysis/shared.h"
#include "cmd/commands.h"
#include "cmd/task_run_table.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/width.h"
#include "task/shell_cipher.h"
#include "task/shell_prepare.h"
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

// Reports the mounted files not found and asks whether to go on without
// them; the user's stop is an error.
tl::expected<void, codes::Error> ConfirmMissingMounts(const Run& run, const std::vector<std::string>& missing) {
  if (missing.empty()) return {};
  // Standard error, so that a JSON result stays alone on standard output.
  std::ostream& err = run.ctx.err();
  for (const std::string& p : missing) err << "不存在" << text::SanitizeText(p, text::Keep::Line) << "\n";
  if (!ConfirmContinue(run.ctx.in(), err, kContinuePrompt)) return tl::unexpected(task::MountsMissing(missing));
  return {};
}

RunResult RunTask(const Run& run) {
  VORN_TRY_ASSIGN(const auto& project, CurrentProject(run.ctx));
  const cli::Command& c = run.command;
  client::Client& http = *run.ctx.client;
  VORN_TRY_ASSIGN(const auto& prepared,
                  task::PrepareShellTask(http, {.project = project,
                                               .zone = run.ctx.config->CurrentZoneCode(),
                                               .output_path = c.GetString("output_path"),
                                               .lines = c.GetStringArray("input"),
                                               .path = c.GetString("path"),
                                               .resource = c.GetString("resource"),
                                               .image = c.GetString("image"),
                                               .name = c.GetString("name"),
                                               .mount = c.GetString("mount"),
                                               .passphrase = task::ShellPassphraseFromEnv(),
                                               .now = std::time(nullptr)}));
  VORN_TRY(ConfirmMissingMounts(run, prepared.missing_mounts));

  VORN_TRY_ASSIGN(const auto& id, task::SubmitShellTask(http, prepared.task));
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("task_id", id);
  return Emit(run, payload, {output::WithExitCode(0), output::WithTable(RenderTaskRunTable)});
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
