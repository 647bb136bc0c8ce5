// vorn data download: the inputs from the flags and --json, their checks, and
// the dispatch to the method (download_web.cpp, download_raysync.cpp, download_tools.cpp).
#include "cmd/data/download.h"

#include <algorithm>
#include <array>

#include "cmd/commands.h"
#include "cmd/data/download_flags.h"
#include "cmd/input.h"
#include "codes/names.h"
#include "codes/try.h"
#include "jsonv/members.h"

namespace cmd {
namespace {

// Collects the download inputs, checks them and hands them to the handler of the chosen method.
// Flags are first merged with the command's other input, so the checks see one set of values
// whatever their source. Only after type, mode and path list have passed does the dispatch run,
// and the handlers rely on that. The envelope for a rejected batch is also built here, so that
// handlers report refused paths in the same form.
constexpr const char* kLong =
    "Download files or folders from VORN Cloud data management.\n\n"
    "Download types:\n"
    "  web      - direct file stream download (files only, <=200MB, no FastQ/bam)\n"
    "  raysync  - raysync transfer (no FastQ/bam); --download-mode client|command\n"
    "  ossutil  - ossutil command download\n"
    "  tosutil  - tosutil command download\n"
    "  obsutil  - obsutil command download\n"
    "  aws      - aws cli download\n"
    "  mount    - mount-volume download request\n\n"
    "--path takes one path or comma-separated paths. --target is the local directory\n"
    "(defaults to the current working directory for web mode). --download-mode selects\n"
    "client (GUI) or command (shell) output and defaults to command.\n\n"
    "Examples:\n"
    "  vorn data download -T web -p /Files/RawData/demo.bin -t D:\\download\n"
    "  vorn data download -T web -p /Files/RawData/a.txt,/Files/RawData/b.txt\n"
    "  vorn data download -T raysync -p /Files/RawData/demo.bin -m command\n"
    "  vorn data download -T raysync -p /Files/RawData/demo.bin -m client -t /data/download\n"
    "  vorn data download -T ossutil -p /Files/RawData/demo.bin -t /home/user/download/";

// The accepted values of --type. A name added here without its own branch in Dispatch goes to
// DownloadViaTool, and the flag definitions hold their own copy of the list.
constexpr std::array<std::string_view, 7> kMethods = {"web", "raysync", "ossutil", "tosutil", "obsutil", "aws", "mount"};

// Builds an error that carries the given pairs as a map. An unknown type "ftp", for example,
// yields the bad-type code with type set to "ftp".
codes::Error Detailed(int code, std::initializer_list<std::pair<const char*, std::string>> kv) {
  jsonv::Object m = jsonv::Object::Map();
  for (const auto& [k, v] : kv) m.set(k, v);
  return codes::New(code, jsonv::Value(std::move(m)));
}

using jsonv::TextOf;

// Does no check of its own: the last return takes whatever is left, which is right only because
// Download has already refused unknown types.
RunResult Dispatch(const Run& run, const DownloadInput& in) {
  if (in.type == "web") return DownloadWeb(run, in);
  if (in.type == "raysync") return DownloadRaysync(run, in);
  if (in.type == "mount") return DownloadMount(run, in);
  return DownloadViaTool(run, in);  // ossutil, tosutil, obsutil, aws
}

// The order of the checks decides which error is seen: with both type and path missing, the type
// is reported. Nothing is sent to a handler until all of them pass.
RunResult Download(const Run& run) {
  if (!run.ctx.client) return tl::unexpected(Fail(codes::kSystemError, "http client not available"));
  std::string path_flag = run.command.GetString("path");
  // The alias counts only when --path is empty, and it is stored under the same "path" key, so
  // later steps need not know about it.
  if (path_flag.empty()) path_flag = run.command.GetString("source");
  params::FlagValues values;
  values.set("type", run.command.GetString("type"));
  values.set("path", path_flag);
  values.set("target", run.command.GetString("target"));
  values.set("download-mode", run.command.GetString("download-mode"));
  VORN_TRY_ASSIGN(auto merged, MergeInput(run.command, values));

  DownloadInput in{.type = TextOf(merged, "type"),
                   .target = TextOf(merged, "target"),
                   .mode = TextOf(merged, "download-mode")};
  const std::string path = TextOf(merged, "path");
  if (in.type.empty()) return tl::unexpected(codes::Error(codes::New(codes::kDownloadBadType)));
  if (path.empty()) return tl::unexpected(Fail(codes::kDownloadBadInput, "--path/-p is required"));
  if (std::find(kMethods.begin(), kMethods.end(), in.type) == kMethods.end()) {
    return tl::unexpected(Detailed(codes::kDownloadBadType, {{"type", in.type}}));
  }
  // The default is filled in before the check, so an omitted mode passes as "command". The check
  // applies to raysync only; for the other types a different mode text is not refused here.
  if (in.mode.empty()) in.mode = "command";
  if (in.type == "raysync" && in.mode != "client" && in.mode != "command") {
    return tl::unexpected(Detailed(codes::kDownloadBadInput,
                                   {{"error", "--download-mode must be client or command"}, {"download-mode", in.mode}}));
  }
  in.paths = transfer::SplitDownloadPaths(path);
  // Text that is not empty can still split into no paths, so the list needs its own test. Handlers
  // can then count on at least one path.
  if (in.paths.empty()) return tl::unexpected(Fail(codes::kDownloadBadInput, "--path is empty"));
  // The limit itself is allowed: with a maximum of 10000, a list of 10000 passes and 10001 is
  // refused with that count in the error.
  if (in.paths.size() > transfer::kMaxDownloadPaths) {
    return tl::unexpected(Detailed(codes::kDownloadTooManyPaths, {{"count", std::to_string(in.paths.size())}}));
  }
  return Dispatch(run, in);
}

}  // namespace

// The total is the number of paths requested, while the items describe only what was refused: five
// paths with two bad ones give a total of 5 and two items.
RunResult EmitDownloadValidationFailed(const Run& run, std::string_view method, const std::string& raw_target,
                                       size_t total, const std::vector<transfer::DownloadItem>& items) {
  return Emit(run, transfer::ValidationFailedPayload(method, raw_target, total, items),
              {output::WithExitCode(1), output::WithError(codes::New(codes::kDownloadBatchRejected)),
               output::WithMessage("提交批次下载任务失败")});
}

CommandDef DataDownload() {
  return {.use = "download --type <type> --path <path> [--target <dir>] [--download-mode <mode>]",
          .short_help = "Download files from VORN Cloud",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = DataDownloadFlags,
          .schema = DataDownloadSpec,
          .run = Download};
}

}  // namespace cmd
