// vorn data move: checks the target directory and every source, counts the
// files and submits one move task within the current project
// (src/transfer/copy_move).
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/data/transfer.h"
#include "codes/names.h"
#include "config/config.h"
#include "data/helpers.h"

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

constexpr const char* kBatchHint = "for batch move use row[].file_path; a single object can use the path string.";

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

RunResult Move(const Run& run) {
  auto in = ReadTransferInput(run, {"path", "target"}, kBatchHint, codes::kMovePathArray, codes::kMoveTargetInvalid);
  if (!in) return tl::unexpected(codes::Error(std::move(in.error())));
  config::Config* cfg = run.ctx.config.get();
  const std::string project = data::ZoneProjectFromCfg(cfg).second;
  const std::string target_path = transfer::CutTrailingSlash(in->target);

  const bool single = in->paths.size() == 1;
  ValidationFailure failure{.op = "move", .paths = in->paths, .target = in->target};
  auto target_dir =
      transfer::CheckTargetDirectory(cfg, *run.ctx.client, in->target, codes::kMoveTargetNotFound, codes::kMoveTargetDenied, "", "");
  if (!target_dir) {
    const int code = target_dir.error().CliCode();
    if (single) return tl::unexpected(RaiseSingleTransferError("move", in->paths[0], in->target, "", code));
    failure.failed.push_back(NewFailedItem(in->target, code));
    return EmitTransferValidationFailed(run, failure);
  }

  auto sources = transfer::CollectMoveSources(cfg, *run.ctx.client, in->paths, target_path);
  if (!sources.failed.empty()) {
    if (single) {
      return tl::unexpected(RaiseSingleTransferError("move", in->paths[0], in->target, "", sources.failed[0].code));
    }
    failure.passed = sources.validated.size();
    failure.failed = FailedItemsOf(sources.failed);
    return EmitTransferValidationFailed(run, failure);
  }

  auto count = PreCount(run, in->paths, codes::kMoveCountLimit, codes::kMoveSubmitFailed);
  if (!count) return tl::unexpected(codes::Error(std::move(count.error())));
  auto resp = run.ctx.client->Do(
      client::WithModule({}, "data"), "POST", transfer::kMovePath,
      {client::WithBody(transfer::MoveRequest(project, *target_dir, target_path, sources.recs)), client::WithDomain()});
  if (!resp) return tl::unexpected(Fail(codes::kMoveSubmitFailed, resp.error().Error()));
  const transfer::TaskAnswer answer = transfer::ReadTaskAnswer(resp->Data, "file-move", *count);

  jsonv::Object payload = TaskPayload(answer, in->paths, in->target,
                                      "file move task submitted; check progress under Data Management > "
                                      "Operation Records");
  jsonv::Object details;
  details.set("target", in->target);
  details.set("total_count", static_cast<long long>(answer.total_count));
  const auto n = static_cast<int64_t>(in->paths.size());
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0),
               output::WithMessage(single ? "file move task submitted" : "batch file move task submitted"),
               output::WithRecords(TaskRecords(in->paths, "validated", answer.task_id, std::move(details))),
               output::WithSummary(n, n, 0)});
}

}  // namespace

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
