// vorn terminal create: writes a file of the online container from text or
// from standard input.
#include <istream>
#include <iterator>

#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"

namespace cmd {
namespace {

// Backs the create command: TerminalCreate hands out a definition whose run function is Create.
// Create passes the terminal gate first, so standard input is not consumed while no container can
// be reached. The bytes come from --content, or from the context's input when that flag is a lone
// dash, and WriteContainerFile sends them. Defs feeds both the flag set and the schema, so a flag
// added there shows up in both.
constexpr const char* kLong =
    "Create or overwrite a file inside the online container.\n\n"
    "Examples:\n"
    "  vorn terminal create --path /work/tamsel/test.py -c \"print('hello')\"\n"
    "  vorn terminal create -p /work/tamsel/empty.txt";

std::vector<FlagDef> Defs() {
  return {ContainerPathDef(),
          {.name = "content",
           .shorthand = "c",
           .help = "[optional] File content string (omit to create an empty file)",
           .description = "File content (omit to create an empty file)"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal create",
          .description = "Create or overwrite a file in the container",
          .parameters = Parameters(Defs())};
}

// Stream buffer iterators skip no white space, so blanks and newlines arrive unchanged. Reaching
// the end is normal and empty input gives an empty string; only a broken stream is an error.
tl::expected<std::string, std::string> ReadAll(std::istream& in) {
  std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return tl::unexpected(std::string("read standard input: input/output error"));
  return data;
}

RunResult Create(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  const std::string path = run.command.GetString("path");  // as given: a leading blank is sent
  std::string content = run.command.GetString("content");
  if (path.empty()) return tl::unexpected(Fail(codes::kTerminalWriteFailed, "--path is required"));
  // Only the exact text "-" selects standard input; "-x" is written literally. An omitted flag
  // leaves the content empty, which writes a file of zero bytes.
  if (content == "-") {
    auto in = ReadAll(run.ctx.in());
    if (!in) return tl::unexpected(Fail(codes::kTerminalWriteFailed, in.error()));
    content = std::move(*in);
  }
  VORN_TRY(WriteContainerFile(*execd, path, content));
  jsonv::Object data = jsonv::Object::Map();
  data.set("status", "ok");
  data.set("path", path);
  data.set("bytes", static_cast<int64_t>(content.size()));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalCreate() {
  return {.use = "create",
          .short_help = "Create or overwrite a file inside the online container",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Create};
}

}  // namespace cmd
