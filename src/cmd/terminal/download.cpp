// vorn terminal download: copies a file of the online container to local
// disk. Nothing is written unless the whole file came.
#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "params/local_target.h"
#include "text/text_util.h"

namespace cmd {
namespace {

// Fetches a container file into memory and then stores it on the local disk. Download goes from
// cheap to costly: the terminal gate, the two flags, the local name, the transfer and finally the
// local write. An error at one step returns at once, so the later ones do not run.
// TerminalDownload ties that function to the flags and the schema, which share the list in Defs.
constexpr const char* kLong =
    "Download a file from an absolute path inside the online container to a local path (Kivu execd GET "
    "/files/download).\n\n"
    "Examples:\n"
    "  vorn terminal download -p /work/tamsel/result.csv -t C:\\local\\result.csv\n"
    "  vorn terminal download --path /work/tamsel/log.txt --target ./log.txt";

std::vector<FlagDef> Defs() {
  return {{.name = "path",
           .shorthand = "p",
           .help = "[required] Absolute source path inside the container",
           .required = true,
           .description = "Absolute source path in the container"},
          {.name = "target",
           .shorthand = "t",
           .help = "[required] Local destination file path",
           .required = true,
           .description = "Local destination file path"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal download",
          .description = "Download a file from the online container to local disk",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"status", "string"}, {"path", "string"}, {"target", "string"},
                                            {"bytes", "integer"}})};
}

RunResult Download(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  const std::string path(text::TrimSpace(run.command.GetString("path")));
  const std::string target(text::TrimSpace(run.command.GetString("target")));
  // Both values were trimmed above, so a flag holding only blanks counts as missing.
  if (path.empty() || target.empty()) {
    return tl::unexpected(Fail(codes::kTerminalReadFailed, "--path and --target are required"));
  }
  // The target is judged before the transfer, so an unusable local name fails without fetching
  // anything. The name check runs only when CheckLocalTarget has passed, and whichever fails first
  // supplies the message.
  auto named = params::CheckLocalTarget(target).and_then([&] { return params::CheckNameOnDisk(target, target); });
  if (!named) return tl::unexpected(Fail(codes::kTerminalReadFailed, "write local file: " + named.error()));
  auto content = execd->DownloadFile(path);
  if (!content) return tl::unexpected(Fail(codes::kTerminalReadFailed, content.error()));
  // A failed local write carries the same code as a failed download; only the message tells them
  // apart, since WriteLocalFile prefixes its own step.
  if (auto written = WriteLocalFile(target, *content); !written) {
    return tl::unexpected(Fail(codes::kTerminalReadFailed, written.error()));
  }
  jsonv::Object data = jsonv::Object::Map();
  data.set("status", "ok");
  data.set("path", path);
  data.set("target", target);
  // WriteLocalFile takes a view, so the content is still whole here and its size is the number of
  // bytes fetched.
  data.set("bytes", static_cast<int64_t>(content->size()));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalDownload() {
  return {.use = "download",
          .short_help = "Download a file from the online container to local disk",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Download};
}

}  // namespace cmd
