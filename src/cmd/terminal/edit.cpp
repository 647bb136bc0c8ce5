// vorn terminal edit: replaces an exact piece of text in a file of the online
// container.
#include "cmd/commands.h"
#include "cmd/terminal/files.h"
#include "cmd/terminal/call.h"
#include "codes/names.h"
#include "codes/try.h"

namespace cmd {
namespace {

// Sends one exact replacement to the container's daemon, which does the matching, and reports how
// many places changed. Edit passes the terminal gate, checks its two needed values, calls
// PartialEdit and sorts a failure into one of two codes by its message. No file content passes
// through this command. TerminalEdit binds Edit to the flags and schema built from Defs.
constexpr const char* kLong =
    "Partially edit a file inside the online container (exact old→new replace).\n\n"
    "Examples:\n"
    "  vorn terminal edit --path /work/tamsel/test.py --old \"print('hello')\" --new \"print('world')\"\n"
    "  vorn terminal edit --path /work/tamsel/test.py --old \"foo\" --new \"bar\" --replace-all";

std::vector<FlagDef> Defs() {
  return {ContainerPathDef(),
          {.name = "old",
           .help = "[required] Exact text to replace",
           .required = true,
           .description = "Text to be replaced"},
          {.name = "new",
           .help = "[optional] Replacement text (may be empty to delete)",
           .description = "Replacement text"},
          {.name = "replace-all",
           .kind = FlagKind::Bool,
           .help = "[optional] Replace all occurrences",
           .description = "Whether to replace all occurrences",
           .schema_default = jsonv::Value(false)}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "terminal edit",
          .description = "Edit a file in the container in-place (exact old→new replacement)",
          .parameters = Parameters(Defs())};
}

RunResult Edit(const Run& run) {
  VORN_TRY_ASSIGN(auto execd, RequireOpenTerminal(run.ctx));

  const std::string path = run.command.GetString("path");
  const std::string old_str = run.command.GetString("old");
  // The old text is tested as given, not trimmed: a single blank or a tab is a valid thing to
  // replace, and leading indentation stays part of the match.
  if (path.empty() || old_str.empty()) {
    return tl::unexpected(Fail(codes::kTerminalEditNoMatch, "--path and --old are required"));
  }
  // An omitted --new is passed on as empty text, which deletes the match: old "foo" in "foobar"
  // leaves "bar".
  auto n = execd->PartialEdit(path, old_str, run.command.GetString("new"), run.command.GetBool("replace-all"));
  if (!n) {
    const std::string& e = n.error();
    // The error is plain text, so its wording decides the code: "no match" or "ambiguous match"
    // anywhere in it gives the no-match code, and other text gives the write-failed code. If the
    // client's wording changes, these two phrases must change with it.
    const bool match = e.find("no match") != std::string::npos || e.find("ambiguous match") != std::string::npos;
    return tl::unexpected(Fail(match ? codes::kTerminalEditNoMatch : codes::kTerminalWriteFailed, e));
  }
  jsonv::Object data = jsonv::Object::Map();
  data.set("status", "ok");
  data.set("path", path);
  data.set("replacements", static_cast<int64_t>(*n));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

CommandDef TerminalEdit() {
  return {.use = "edit",
          .short_help = "Partially edit a file inside the online container (exact old→new replace)",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),  // accepted and ignored
          .flags = Flags,
          .schema = Spec,
          .run = Edit};
}

}  // namespace cmd
