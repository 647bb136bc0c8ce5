// vorn terminal upload: copies a local file into the online container; shell
// scripts go in with LF line endings.
#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "terminal/container_text.h"
#include "text/text_util.h"

namespace cmd {
namespace {

// Reads a local file whole, adjusts its line endings where needed and writes it into the
// container. Upload passes the terminal gate before touching the local file, and sends nothing
// until that file has been read completely. WriteContainerFile then makes the parent folder and
// uploads the adjusted bytes. TerminalUpload binds Upload to the flags and the schema, which both
// come from Defs.
constexpr const char* kLong =
    "Upload a local file to an absolute path inside the online container (Kivu execd POST /files/upload).\n\n"
    "Parent directories are created automatically when missing. Shell scripts (.sh/.bash/.zsh) are normalized to "
    "LF line endings before upload.\n\n"
    "Examples:\n"
    "  vorn terminal upload -p /work/tamsel/data.csv -f C:\\local\\data.csv\n"
    "  vorn terminal upload --path /work/tamsel/run.sh --file ./run.sh";

std::vector<FlagDef> Defs() {
  return {{.name = "path",
           .shorthand = "p",
           .help = "[required] Absolute destination path inside the container",
           .required = true,
           .description = "Absolute destination path in the container"},
          {.name = "file",
           .shorthand = "f",
           .help = "[required] Local source file path",
           .required = true,
           .description = "Local source file path"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal upload",
          .description = "Upload a local file into the online container",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"status", "string"}, {"path", "string"}, {"file", "string"},
                                            {"bytes", "integer"}})};
}

RunResult Upload(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  const std::string path(text::TrimSpace(run.command.GetString("path")));
  const std::string file(text::TrimSpace(run.command.GetString("file")));
  // Both values are trimmed first, so blanks alone count as missing and neither path can begin or
  // end with a blank.
  if (path.empty() || file.empty()) {
    return tl::unexpected(Fail(codes::kTerminalWriteFailed, "--path and --file are required"));
  }
  auto content = ReadLocalFile(file);
  // A failure to read the local file carries the write-failed code, since the command as a whole
  // is a write to the container; the message names the local read.
  if (!content) return tl::unexpected(Fail(codes::kTerminalWriteFailed, content.error()));
  // The container path is what the normalizer gets, not the local name, so the destination's
  // extension counts: a local run.txt sent to /work/run.sh is handled as run.sh. The content is
  // moved in, so only `body` may be used from here on.
  const std::string body = terminal::NormalizeShellScriptLineEndings(std::move(*content), path);
  VORN_TRY(WriteContainerFile(*execd, path, body));
  jsonv::Object data = jsonv::Object::Map();
  data.set("status", "ok");
  data.set("path", path);
  data.set("file", file);
  // Counts the bytes sent, which can be fewer than the local file holds: in a script, "a\r\nb\r\n"
  // is 6 bytes on disk and 4 after normalizing.
  data.set("bytes", static_cast<int64_t>(body.size()));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalUpload() {
  return {.use = "upload",
          .short_help = "Upload a local file into the online container",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Upload};
}

}  // namespace cmd
