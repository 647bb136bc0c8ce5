// vorn data info: the metadata view of src/data/info over --path and --json.
#include "cmd/commands.h"
#include "cmd/input.h"
#include "codes/try.h"
#include "data/info.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Show detailed metadata for a file or directory.\n\nExamples:\n  vorn data info -p "
    "/Files/datasets/sample.csv\n  vorn data info -p /Files/RawData\n\n  # JSON input (Linux/macOS Bash, zsh use "
    "single quotes)\n  vorn data info --json '{\"path\":\"/Files/datasets/sample.csv\"}' --output json\n\n  # Windows "
    "PowerShell 5 requires double quotes on the outside and escaped inner double quotes\n  vorn data info --json "
    "\"{\\\"path\\\":\\\"/Files/datasets/sample.csv\\\"}\" --output json\n\n  # Or pass via file (cross-shell "
    "universal)\n  vorn data info --json @params.json --output json";

// `id` is documented for callers of the schema only; the command reads no id.
std::vector<FlagDef> Defs() {
  // Shown::ParameterOnly keeps an entry for the schema's parameter list without making it a
  // command line flag.
  return {{.name = "path", .shorthand = "p", .help = "Path of the file to inspect", .description = "File path"},
          {.name = "id", .shown = Shown::ParameterOnly, .description = "File ID"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  // The output fields are listed by hand, so a change in what data::RunInfo returns has to be
  // repeated here.
  return {.command = "data info",
          .description = "Show file metadata",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"id", "string"},
                                            {"name", "string"},
                                            {"dataType", "integer"},
                                            {"fileSize", "integer"},
                                            {"createTime", "string"},
                                            {"creator", "string"}})};
}

// The flag value goes through MergeInput first, so a path given by --path and one given in --json
// reach data::RunInfo the same way. A merge error returns before that call.
RunResult Info(const Run& run) {
  params::FlagValues values;
  values.set("path", run.command.GetString("path"));
  VORN_TRY_ASSIGN(auto merged, MergeInput(run.command, values));
  std::string path;
  // as_string is called after the type check, since JSON input may hold another type under this
  // key. With {"path": 5} or no path at all, path stays empty and RunInfo receives "".
  if (const jsonv::Value* p = merged.find("path"); p && p->is_string()) path = p->as_string();
  return Emit(run, data::RunInfo(run.ctx.config.get(), *run.ctx.client, path));
}

}  // namespace

// Positional words are refused by NoArgs, so a path has to come through -p/--path or --json.
CommandDef DataInfo() {
  return {.use = "info",
          .short_help = "Show file metadata",
          .long_help = kLong,
          .args = cli::NoArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Info};
}

}  // namespace cmd
