// vorn data push: hands files of the personal cluster directory to the
// platform (it copies them itself), or uploads one local spreadsheet as a
// table (src/transfer/push).
#include <ostream>

#include "codes/names.h"
#include "cmd/commands.h"
#include "codes/try.h"
#include "config/config.h"
#include "data/helpers.h"
#include "output/width.h"
#include "transfer/push.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Upload files from your personal directory (/work/{username}) to VORN Cloud data management.\n"
    "\n"
    "File mode (default): upload files or directories in batch (comma-separated); DEST must be a\n"
    "/Files/ path.\n"
    "Table mode (-b): upload a single table; DEST is the table name (at most 100 bytes), by\n"
    "default the source file name without its extension.\n"
    "\n"
    "Only files under /work/{username} are supported. Source files live on the cluster, so their\n"
    "local existence is not checked.\n"
    "\n"
    "Examples:\n"
    "  vorn data push /work/tamsel/sample.fq.gz /Files/Result/test\n"
    "  vorn data push /work/tamsel/a.fq,/work/tamsel/b.fq /Files/Result/test\n"
    "  vorn data push /work/tamsel/data.csv -b\n"
    "  vorn data push /work/tamsel/data.csv my_table -b";

constexpr const char* kTableHelp = "Table upload mode: DEST is a table name (not a /Files/ path)";

// src and dest are positional, so they are listed for the schema alone, and table is the one real
// flag. dest is not marked required because table mode can do without it.
std::vector<FlagDef> Defs() {
  return {{.name = "src",
           .shown = Shown::ParameterOnly,
           .required = true,
           .description = "Source file or directory path (/work/{username}... format); multiple paths separated by "
                          "commas. Files live on the cluster; local existence is not validated."},
          {.name = "dest",
           .shown = Shown::ParameterOnly,
           .description = "File mode: target path starting with /Files/ (e.g. /Files/Result/test); Table mode: table "
                          "name"},
          {.name = "table", .shorthand = "b", .kind = FlagKind::Bool, .help = kTableHelp}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "data push",
          .description = "Upload files from a personal directory (/work/{username}) to VORN Cloud data management. "
                         "Supports batch files/dirs (comma-separated) and table upload.",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"status", "string"}, {"message", "string"}}),
          .examples = {{"File mode: upload a single file", "vorn data push /work/tamsel/sample.fq.gz /Files/Result/test"},
                       {"File mode: batch upload (comma-separated)",
                        "vorn data push /work/tamsel/a.fq,/work/tamsel/b.fq /Files/Result/test"},
                       {"Table mode: upload as table (default table name is the file name)",
                        "vorn data push /work/tamsel/data.csv -b"},
                       {"Table mode: specify table name", "vorn data push /work/tamsel/data.csv my_table -b"}}};
}

// dest may be empty here, in which case the name is left to transfer::PushTable. The payload
// therefore reports the name that call returns, not the one passed in.
RunResult PushTable(const Run& run, const std::string& source, const std::string& dest, const std::string& project) {
  VORN_TRY_ASSIGN(const auto table, transfer::PushTable(*run.ctx.client, source, dest, project));
  jsonv::Object payload;
  payload.set("name", table.name);
  // The message is given twice on purpose: once for the envelope and once as the single line shown
  // in the table format.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(table.message),
               output::WithTable(output::LineTable(table.message))});
}

// Prepares the source list, reports refused entries, then asks the platform to copy the rest. The
// file contents do not pass through this program, which is why nothing is opened locally.
RunResult PushFiles(const Run& run, const std::string& source, const std::string& dest, const std::string& project,
                    const std::string& zone) {
  // File mode needs a target, but the argument check in Push lets one argument through for the
  // sake of table mode, so the test sits here. The message and usage go to the error stream, and
  // the result returned is empty.
  if (dest.empty()) {
    run.ctx.err() << "\x1b[31mMissing parameter: dest\x1b[0m\n" << run.command.UsageText() << "\n" << std::flush;
    return {};
  }
  const config::Config* cfg = run.ctx.config.get();
  // A missing config gives an empty user name, which is handed to PreparePush and to Push.
  const std::string user = cfg ? cfg->CurrentUser : std::string();
  // PreparePush checks the comma-separated sources against the user and the target before a
  // request to copy is made; an error from it ends the command.
  VORN_TRY_ASSIGN(const auto entries, transfer::PreparePush(source, user, dest));
  // Refused entries do not stop the push. Their lines are sanitized and printed as they come, with
  // no newline added, so a line has to bring its own.
  for (const auto& line : entries.refusals) run.ctx.err() << text::SanitizeText(line, text::Keep::Lines);
  // Flushed before the request, so that the refusals are visible while it runs and come ahead of
  // its result.
  run.ctx.err().flush();
  // The braces fill the struct by position: dest, project, zone, user. Swapping two of these would
  // likely still compile, so check the field order when changing them.
  VORN_TRY_ASSIGN(const auto pushed, transfer::Push(*run.ctx.client, entries, {dest, project, zone, user}));
  jsonv::Array list;
  // The list shows the paths returned by the push, not the text typed by the user, so it can
  // differ from the source argument.
  for (const auto& p : pushed.paths) list.emplace_back(p);
  jsonv::Object payload;
  payload.set("srcFilePathList", jsonv::Value(std::move(list)));
  payload.set("target", dest);
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(pushed.message),
               output::WithTable(output::LineTable(pushed.message))});
}

RunResult Push(const Run& run) {
  // Counted here because DataPush accepts any number of words. With 0 or 3 arguments the caller
  // gets an invalid-input error that carries the usage line as a hint.
  if (run.args.empty() || run.args.size() > 2) {
    jsonv::Object d;
    d.set("error", "requires 1 or 2 arguments: <src> [dest]");
    d.set("hint", "usage: vorn data push <src> [dest] [--table]");
    return tl::unexpected(codes::New(codes::kInvalidInput, jsonv::Value(std::move(d))));
  }
  // source can refer to the argument itself, which lives as long as run. dest is a copy, since the
  // second argument may be absent and then becomes an empty string.
  const std::string& source = run.args[0];
  const std::string dest = run.args.size() > 1 ? run.args[1] : std::string();
  // The pair holds the zone first and the project second, the reverse of the order in which
  // PushFiles takes them.
  auto [zone, project] = data::ZoneProjectFromCfg(run.ctx.config.get());
  // Table mode is chosen by the flag alone, not by the look of dest, so with -b a /Files/ path
  // would be passed on as a table name.
  if (run.command.GetBool("table")) return PushTable(run, source, dest, project);
  return PushFiles(run, source, dest, project, zone);
}

}  // namespace

// ArbitraryArgs leaves the count to Push, which can then answer with a structured error and a
// usage hint.
CommandDef DataPush() {
  return {.use = "push <src> [dest]",
          .short_help = "Upload personal-dir files to VORN Cloud",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Push};
}

}  // namespace cmd
