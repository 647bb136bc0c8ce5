// vorn data copy: checks the target directory and every source, counts the
// files and submits one copy task within the project, to another project or
// to another region (src/transfer/copy_move_task).
#include "codes/names.h"
#include "cmd/commands.h"
#include "cmd/data/transfer.h"
#include "codes/try.h"
#include "config/config.h"

namespace cmd {
namespace {

// Submits a copy task and reports either the accepted task or the paths that were refused. One
// table of flag definitions feeds both the command line flags and the schema parameters. The
// handler works in a fixed order: read the input, resolve the destination, submit, then build the
// answer. The destination comes before the submission because its project, zone and scope decide
// how the task is sent and which message and fields the user sees.
constexpr const char* kLong =
    "Copy files or directories to a target directory. Supports in-project,\n"
    "cross-project and cross-region copy, batch operations, auto-rename, and async\n"
    "task submission.\n"
    "\n"
    "Examples:\n"
    "  vorn data copy --path /Files/RawData/test.txt --target /Files/Backup\n"
    "  vorn data copy --path /Files/a.txt,/Files/b.txt --target /Files/Backup\n"
    "  vorn data copy --target-project proj02 --target /Files/Backup --path /Files/a.txt\n"
    "\n"
    "  # JSON input (Linux/macOS)\n"
    "  vorn data copy --json '{\"row\":[{\"file_path\":\"/Files/a.txt\"}],\"target\":\"/Files/Backup\"}' "
    "--output json\n"
    "\n"
    "  # JSON input (Windows PowerShell 5)\n"
    "  vorn data copy --json \"{\\\"row\\\":[{\\\"file_path\\\":\\\"/Files/a.txt\\\"}],"
    "\\\"target\\\":\\\"/Files/Backup\\\"}\" --output json\n"
    "\n"
    "  # JSON from a file (works in every shell)\n"
    "  vorn data copy --json @params.json --output json";

constexpr const char* kBatchHint = "for batch copy use row[].file_path; a single object can use the path string.";

// The single source for Flags and Spec, so a new option is added here once. Two options have a
// hyphen in the flag and an underscore in the parameter name, such as target-project and
// target_project; Copy has to look up both spellings.
std::vector<FlagDef> Defs() {
  return {TransferPathDef("copy"),
          {.name = "target",
           .shorthand = "t",
           .help = "Target directory, must start with /Files (required)",
           .required = true,
           .description = "Copy target directory, must start with /Files"},
          {.name = "target-project",
           .help = "Target project ID; defaults to the current project when omitted",
           .param_name = "target_project"},
          {.name = "target-zone",
           .help = "Target region; defaults to the current region for same-project, auto-resolved for cross-project",
           .param_name = "target_zone",
           .description = "Target region; auto-resolved when omitted"},
          TransferRowDef()};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The parameters follow Defs, but the output map is written by hand and does not follow the
// payload that Copy builds.
schema::Spec Spec() {
  return {.command = "data copy",
          .description = "Copy files or folders in the current project to a target directory; supports "
                         "intra-project/cross-project/cross-region, batch, auto-rename, and async task submission.",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"status", "string"},
                                            {"copy_scope", "string"},
                                            {"target", "string"},
                                            {"target_project", "string"},
                                            {"total_count", "integer"},
                                            {"auto_renamed", "boolean"}})};
}

// Picks the message by batch size first and scope second. Two paths sent across regions get the
// batch message; one path gets the cross-region message. A scope that is neither cross_region nor
// cross_project gets the plain one. The size is the number of listed paths, not of files inside a
// folder.
const char* SubmittedMessage(size_t n, const std::string& scope) {
  if (n > 1) return "批量文件复制任务已提交";
  if (scope == "cross_region") return "跨片区文件复制任务已提交";
  if (scope == "cross_project") return "跨项目文件复制任务已提交";
  return "文件复制任务已提交";
}

// Each step needs the result of the one before it, and an error in any of the three calls ends the
// command before a payload is built.
RunResult Copy(const Run& run) {
  VORN_TRY_ASSIGN(const TransferInput in,
                  ReadTransferInput(run, {"path", "target", "target-project", "target-zone"}, kBatchHint,
                                    codes::kCopyPathArray, codes::kCopyTargetInvalid));
  config::Config* cfg = run.ctx.config.get();
  // Looks in the merged input under both spellings, because the key may be the parameter name or
  // the flag name.
  VORN_TRY_ASSIGN(const auto dest,
                  transfer::ResolveCopyDestination(cfg, *run.ctx.client,
                                                   FirstText(in.merged, {"target_project", "target-project"}),
                                                   FirstText(in.merged, {"target_zone", "target-zone"})));
  VORN_TRY_ASSIGN(const auto task, transfer::SubmitCopy(cfg, *run.ctx.client, in.paths, in.target, dest));
  // The call can succeed and still bring back refused paths. That case returns here with both the
  // passed and the failed items, so the task answer below is only read when nothing was refused.
  if (!task.failed.empty()) {
    return EmitTransferValidationFailed(run, {.op = "copy",
                                              .paths = in.paths,
                                              .target = in.target,
                                              .target_project = dest.display,
                                              .copy_scope = dest.scope,
                                              .passed = task.passed,
                                              .failed = FailedItemsOf(task.failed)});
  }
  const transfer::TaskAnswer& answer = task.answer;

  jsonv::Object payload = TaskPayload(answer, in.paths, in.target,
                                      "file copy task submitted; check progress under Data Management > "
                                      "Operation Records");
  payload.set("copy_scope", dest.scope);
  payload.set("target_project", dest.display);
  // These details go into the records, while the payload holds the task as a whole. Scope, target
  // and project are therefore set in both places and must stay the same.
  jsonv::Object details;
  details.set("copy_scope", dest.scope);
  details.set("target", in.target);
  details.set("target_project", dest.display);
  details.set("total_count", static_cast<long long>(answer.total_count));
  details.set("auto_renamed", answer.auto_renamed);
  // The zone is reported only when the copy leaves the region; for the other scopes the key is
  // absent, not empty.
  if (dest.scope == "cross_region") {
    payload.set("target_zone", dest.zone);
    details.set("target_zone", dest.zone);
  }
  // Counts the listed paths, whereas total_count comes from the task answer. If one folder is
  // answered with a total of 40, the details say 40 and the summary is 1, 1, 0. The last figure
  // can be a fixed zero because any refused path has already returned above.
  const auto n = static_cast<int64_t>(in.paths.size());
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(SubmittedMessage(in.paths.size(), dest.scope)),
               output::WithRecords(TaskRecords(in.paths, "check_passed", answer.task_id, std::move(details))),
               output::WithSummary(n, n, 0)});
}

}  // namespace

CommandDef DataCopy() {
  return {.use = "copy",
          .short_help = "Copy files (in-project / cross-project / cross-region)",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Copy};
}

}  // namespace cmd
