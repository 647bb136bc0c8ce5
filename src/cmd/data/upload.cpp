// vorn data upload: the command, its inputs, the choice of mode and the
// billing-group balance check; the modes live in upload_local.cpp and
// upload_cluster.cpp.
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/data/transfer.h"
#include "cmd/data/upload.h"
#include "cmd/input.h"
#include "codes/names.h"
#include "codes/try.h"
#include "transfer/upload_balance.h"

namespace cmd {
namespace {

// The four modes are picked by two separate flags: --type for local files and --cluster-mode for
// paths on the cluster. Upload looks at --type first, so a call that gives both with web or oss
// runs the local mode and its cluster mode is not used.
constexpr const char* kLong =
    "Upload files to the current project's data management directory.\n"
    "\n"
    "Four modes are supported:\n"
    "  - web (--type web): upload one or more LOCAL files via the web-upload endpoint\n"
    "      (multipart form, no cluster tools needed); small files only\n"
    "      (about 100MB max); larger files will be slow or fail.\n"
    "  - oss (--type oss): upload LOCAL files via the cloud storage SDK (TOS) direct upload\n"
    "      (billing check -> STS credentials -> resumable transfer) then metadata registration;\n"
    "      recommended for large files (use this instead of web for anything above ~100MB).\n"
    "  - other (--cluster-mode other): upload cluster files via upload/cluster/editOther.\n"
    "  - batch_import (--cluster-mode batch_import): upload a batch-import table\n"
    "      (csv/xlsx/xls) via upload/cluster/fastq.\n"
    "\n"
    "Examples:\n"
    "  vorn data upload --type web --path ./README.txt --target /Files/RawData\n"
    "  vorn data upload --type web --path a.txt,b.txt --target /Files/RawData\n"
    "  vorn data upload --type oss --path ./big-file.fastq.gz --target /Files/RawData\n"
    "  vorn data upload --cluster-mode other --path /dell2/test/result.txt --target /Files/RawData\n"
    "  vorn data upload --cluster-mode other --path /dell2/test/a.txt,/dell2/test/b.txt --target /Files/RawData\n"
    "\n"
    "  # JSON input (Linux/macOS Bash, zsh use single quotes)\n"
    "  vorn data upload --json '{\"cluster_mode\":\"other\",\"target\":\"/Files/RawData\","
    "\"rows\":[{\"file_path\":\"/dell2/test/result.txt\",\"sample_id\":\"S0001\"}]}' --output json\n"
    "\n"
    "  # Windows PowerShell 5 requires double quotes on the outside and escaped inner double quotes\n"
    "  vorn data upload --json \"{\\\"cluster_mode\\\":\\\"other\\\",\\\"target\\\":\\\"/Files/RawData\\\","
    "\\\"rows\\\":[{\\\"file_path\\\":\\\"/dell2/test/result.txt\\\",\\\"sample_id\\\":\\\"S0001\\\"}]}\" "
    "--output json\n"
    "\n"
    "  # Or pass via file (cross-shell universal)\n"
    "  vorn data upload --json @params.json --output json\n"
    "\n"
    "  vorn data upload --cluster-mode batch_import --path /home/user/fastqImport.xlsx --target /Files/RawData";

constexpr const char* kModeHelp = "Cluster upload mode: other or batch_import";
// The default named in this text comes from UploadTarget, which replaces an empty target with the
// current data directory and then checks the /Files rule on the result, so a default has to pass
// the same check as a typed target.
constexpr const char* kTargetHelp =
    "Target directory on the cloud platform, must start with /Files; defaults to the current directory if omitted";

// One list feeds both the command-line flags (Flags) and the schema's parameters (Spec), so an
// input added or renamed here changes in both places at once.
std::vector<FlagDef> Defs() {
  // The flag is spelled cluster-mode, but its parameter name is cluster_mode, the key Upload tries
  // first. The rows entry is a parameter without a flag, which is why Upload takes it from the
  // merged input and leaves it out of the flags it collects.
  return {{.name = "type",
           .help = "Upload type: web (server multipart upload, small files <=100MB only) or oss (cloud storage SDK "
                   "direct upload, best for large files); defaults to cluster upload if omitted",
           .description = "Upload type: web (server multipart upload, small files <=100MB only) or oss (cloud storage "
                          "SDK direct upload)"},
          {.name = "cluster-mode", .shorthand = "c", .help = kModeHelp, .param_name = "cluster_mode"},
          {.name = "path",
           .shorthand = "p",
           .help = "Cluster file paths in other mode (comma-separated); spreadsheet path in batch_import mode; local "
                   "file path in web mode",
           .description = "Cluster file paths in other mode (comma-separated); spreadsheet path in batch_import mode"},
          {.name = "target", .shorthand = "t", .help = kTargetHelp},
          {.name = "rows",
           .shown = Shown::ParameterOnly,
           .type = "array",
           .description = "List of data rows for the other mode JSON input; each row must contain file_path and may "
                          "include extra fields such as sample_id"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The output lists the members of a successful upload: the four that every envelope starts with,
// plus items. Failure envelopes add others, such as passed_count and failed_items.
schema::Spec Spec() {
  return {.command = "data upload",
          .description =
              "Upload files to the current project's data management directory: --type web uploads local files via "
              "the server multipart endpoint (small files only, about 100MB max; use --type oss for large files); "
              "--type oss uploads local files via the cloud storage SDK (TOS) with STS credentials and resumable "
              "transfer; --cluster-mode other uploads cluster files; --cluster-mode batch_import uploads a batch "
              "import spreadsheet.",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"status", "string"},
                                            {"cluster_mode", "string"},
                                            {"target", "string"},
                                            {"total_count", "integer"},
                                            {"items", "array"}})};
}

// Merges flags and --json into one object, reduces it to an UploadInput and hands that to one of
// four mode functions. The order of the checks decides which error a user sees first when several
// inputs are wrong.
RunResult Upload(const Run& run) {
  params::FlagValues values;
  // A new text flag has to be named here as well as in Defs, or its command-line value is not put
  // into the merge.
  for (const char* flag : {"cluster-mode", "path", "target", "type"}) PutFlag(values, run.command, flag);
  VORN_TRY_ASSIGN(const jsonv::Object merged, MergeInput(run.command, values));

  UploadInput in;
  in.path = FirstText(merged, {"path"});
  in.target = FirstText(merged, {"target"});
  // A missing rows key, or one that is not an array, leaves in.rows empty, and the other mode then
  // falls back to the path.
  if (const jsonv::Value* rows = merged.find("rows"); rows != nullptr && rows->is_array()) {
    for (const auto& row : rows->as_array()) {
      // Entries that are not objects are left out, so row positions in later messages count the
      // kept objects only.
      if (row.is_object()) in.rows.push_back(row.as_object());
    }
  }
  const std::string type = FirstText(merged, {"type"});
  // JSON input may use either spelling of the key. With both present, a non-empty cluster_mode
  // wins over cluster-mode.
  const std::string mode = FirstText(merged, {"cluster_mode", "cluster-mode"});

  // Web uploads leave before the balance check. Moving this line below it would make them depend
  // on the billing group's balance too.
  if (type == "web") return RunUploadWeb(run, in);
  // The object-store mode and both cluster modes pass this check before any of their files or
  // paths are handled. It also precedes the mode test, so a balance error is reported ahead of a
  // bad cluster_mode.
  VORN_TRY(transfer::CheckBillingGroupBalance(run.ctx.config.get(), *run.ctx.client));
  if (type == "oss") return RunUploadOSS(run, in);
  // This is reached when type is neither web nor oss, the usual case being no type at all. An
  // empty mode is refused here too, so a call with neither flag fails with this error.
  if (mode != "other" && mode != "batch_import") {
    return tl::unexpected(Fail(codes::kUploadBadClusterMode, "cluster_mode must be other or batch_import"));
  }
  // The cluster functions use in.target as they find it, so it must be resolved and checked here.
  // The local modes do the same step themselves in RunLocalUpload, after their path checks.
  VORN_TRY_ASSIGN(in.target, UploadTarget(run, in.target));
  return mode == "other" ? RunUploadOther(run, in) : RunUploadBatchImport(run, in);
}

}  // namespace

CommandDef DataUpload() {
  return {.use = "upload [--type web|oss] [--cluster-mode <other|batch_import>] --path <...> --target <...>",
          .short_help = "Upload files to VORN Cloud (web / oss / other / batch_import)",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Upload};
}

}  // namespace cmd
