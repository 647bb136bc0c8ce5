// vorn terminal read: prints a file of the online container, byte for byte
// in the table format.

#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"
#include "text/text_util.h"

namespace cmd {
namespace {

// Fetches a whole container file into memory and prints it. Read passes the terminal gate, settles
// the path from the flag or the first positional word, and downloads the file. The table format
// then writes the content straight out through PrintRaw, while other formats wrap it in an object
// with its path and size.
constexpr const char* kLong =
    "Read a file inside the online container.\n\n"
    "Examples:\n"
    "  vorn terminal read --path /work/tamsel/test.py\n"
    "  vorn terminal read /work/tamsel/test.py";

std::vector<FlagDef> Defs() {
  return {ContainerPathDef()};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal read",
          .description = "Read a file in the container",
          .parameters = Parameters(Defs())};
}

RunResult Read(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  std::string path = run.command.GetString("path");
  // The flag wins over a positional word, and words after the first are ignored.
  if (path.empty() && !run.args.empty()) path = run.args.front();
  path = std::string(text::TrimSpace(path));
  if (path.empty()) return tl::unexpected(Fail(codes::kTerminalReadFailed, "--path is required"));

  auto content = execd->DownloadFile(path);
  if (!content) return tl::unexpected(Fail(codes::kTerminalReadFailed, content.error()));
  // Returns without calling Emit, so nothing but the file's text is printed here.
  if (run.ctx.format == Format::Table) {
    PrintRaw(run.ctx, *content);
    return {};
  }
  jsonv::Object data = jsonv::Object::Map();
  data.set("path", path);
  // The size must be taken before the next statement moves the content away; in the other order it
  // would no longer be reliable.
  data.set("bytes", static_cast<int64_t>(content->size()));
  data.set("content", std::move(*content));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalRead() {
  return {.use = "read",
          .short_help = "Read a file inside the online container",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // the first is the path when --path is empty
          .flags = Flags,
          .schema = Spec,
          .run = Read};
}

}  // namespace cmd
