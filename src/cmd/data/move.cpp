// vorn data move: checks the target directory and every source, counts the
// files and submits one move task within the current project
// (src/transfer/copy_move_task).
#include "codes/names.h"
#include "cmd/commands.h"
#include "cmd/data/transfer.h"
#include "codes/try.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Move files or directories to a target directory within the current project.\n"
    "Cross-project or cross-region move is not supported.\n"
    "\n"
    "Examples:\n"
    "  vorn data move --path /Files/RawData/test.txt --target /Files/Backup\n"
    "  vorn data move --path /Files/a.txt,/Files/b.txt --target /Files/Backup\n"
    "\n"
    "  # JSON input (Linux/macOS)\n"
    "  vorn data move --json '{\"row\":[{\"file_path\":\"/Files/a.txt\"}],\"target\":\"/Files/Backup\"}' "
    "--output json\n"
    "\n"
    "  # JSON input (Windows PowerShell 5)\n"
    "  vorn data move --json \"{\\\"row\\\":[{\\\"file_path\\\":\\\"/Files/a.txt\\\"}],"
    "\\\"target\\\":\\\"/Files/Backup\\\"}\" --output json\n"
    "\n"
    "  # JSON from a file (works in every shell)\n"
    "  vorn data move --json @params.json --output json";

// ReadTransferInput passes this on to the path resolver, which gets it along with the error code
// for a bad path value.
constexpr const char* kBatchHint = "for batch move use row[].file_path; a single object can use the path string.";

// The path and row entries come from the helpers shared by the transfer commands, with the verb
// put into the description; the target entry is written here because its wording is specific to
// move.
std::vector<FlagDef> Defs() {
  return {TransferPathDef("move"),
          {.name = "target",
           .shorthand = "t",
           .help = "Target directory within the current project, must start with /Files (required)",
           .required = true,
           .description = "Target directory within the current project, must start with /Files"},
          TransferRowDef()};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "data move",
          .description = "Move files or folders in the current project to a target directory within the current "
                         "project. Only intra-project moves are supported.",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"task_id", "string"},
                                            {"status", "string"},
                                            {"target", "string"},
                                            {"total_count", "integer"},
                                            {"auto_renamed", "boolean"}})};
}

// Runs in three steps: read and check the input, submit the move, then emit either the validation
// report or the task. The move itself goes on as a task on the platform, so success here means
// submitted, not finished.
RunResult Move(const Run& run) {
  // The listed flag names are the ones merged with the JSON input. The first code belongs to path
  // values the resolver refuses, the second to a target outside /Files.
  VORN_TRY_ASSIGN(const TransferInput in,
                  ReadTransferInput(run, {"path", "target"}, kBatchHint, codes::kMovePathArray,
                                    codes::kMoveTargetInvalid));
  // Failure comes in two forms. An error returns through the macro, while sources that did not
  // pass their checks arrive in task.failed of a normal result.
  VORN_TRY_ASSIGN(const auto task, transfer::SubmitMove(run.ctx.config.get(), *run.ctx.client, in.paths, in.target));
  // This has to come before task.answer is used, since a batch with refused sources is reported as
  // a validation failure and not as a task.
  if (!task.failed.empty()) {
    return EmitTransferValidationFailed(run, {.op = "move",
                                              .paths = in.paths,
                                              .target = in.target,
                                              .passed = task.passed,
                                              .failed = FailedItemsOf(task.failed)});
  }
  const transfer::TaskAnswer& answer = task.answer;
  const bool single = in.paths.size() == 1;

  // TaskPayload takes paths.front() when there is at most one path, so in.paths must not be empty
  // at this point.
  jsonv::Object payload = TaskPayload(answer, in.paths, in.target,
                                      "file move task submitted; check progress under Data Management > "
                                      "Operation Records");
  jsonv::Object details;
  details.set("target", in.target);
  // This count comes from the task answer, while the summary below counts the paths given. Moving
  // one directory gives n = 1, whatever number the answer holds.
  details.set("total_count", static_cast<long long>(answer.total_count));
  // No source failed if this line is reached, so the summary reports n in total, n succeeded and 0
  // failed.
  const auto n = static_cast<int64_t>(in.paths.size());
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithMessage(single ? "file move task submitted" : "batch file move task submitted"),
               output::WithRecords(TaskRecords(in.paths, "validated", answer.task_id, std::move(details))),
               output::WithSummary(n, n, 0)});
}

}  // namespace

// Sources and target are flags or JSON, so positional words are refused; "move a b" does not work
// like the shell command.
CommandDef DataMove() {
  return {.use = "move",
          .short_help = "Move files (in-project only)",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Move};
}

}  // namespace cmd
