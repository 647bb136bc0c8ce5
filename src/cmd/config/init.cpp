// vorn config init: writes the default configuration file.
#include "cmd/commands.h"
#include "cmd/config/shared.h"
#include "cmd/root.h"
#include "codes/names.h"
#include "config/config.h"
#include "platform/path_lookup.h"

namespace cmd {
namespace {

// The one list of flags: Flags turns it into command-line flags and Spec into schema parameters,
// so a flag added here shows up in both and the two cannot drift apart.
std::vector<FlagDef> Defs() {
  return {{.name = "force",
           .kind = FlagKind::Bool,
           .help = "Overwrite existing config file",
           .description = "Overwrite existing config"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "config init",
          .description = "Create the default configuration file",
          .parameters = Parameters(Defs()),
          .output_schema =
              schema::DataOutputSchema({{"status", {"string"}}, {"message", {"string"}}, {"path", {"string"}}})};
}

// The file is rewritten whole, so a context over the defaults serves when the
// old file can't be read.
RunResult Init(const Run& run) {
  const std::string path = config::ConfigPath();
  // Anything found at the path stops the run unless --force is given. The check stands before the
  // save, so a refused run leaves the existing file as it was.
  if (platform::PathInfoOf(path).has_value() && !run.command.GetBool("force")) {
    return tl::unexpected(
        Fail(codes::kSystemError, "config file already exists at " + path + "; use --force to overwrite"));
  }
  // A fresh record, not the one in the run's context: settings loaded from an old file must not
  // leak into the new one.
  config::Config defaults;
  // The success answer comes only after the save went through; a failure returns here with the
  // reason prefixed by "save config: ".
  if (auto saved = config::Save(defaults); !saved) {
    return tl::unexpected(Fail(codes::kSystemError, "save config: " + saved.error()));
  }
  // The format of the new file's defaults, whatever the old file said.
  return Emit(run, TextMap({{"status", "ok"}, {"message", "config created"}, {"path", path}}),
              {output::WithOutput(ResolveOutputFormat(&run.command, &defaults))});
}

}  // namespace

// The base_url line of the help is built from DefaultBaseURL and follows it, while the client_app
// and lang lines are fixed text to be edited by hand when those defaults change.
// runs_without_config is needed because this command has to work when no configuration file exists
// yet.
CommandDef ConfigInit() {
  return {.use = "init",
          .short_help = "Create the default configuration file",
          .long_help = "Create the default configuration file at ~/.vorn/config.yaml with production defaults:\n"
                       "  base_url:   " + config::DefaultBaseURL() + "\n"
                       "  client_app: vorn-cloud-cli\n"
                       "  lang:       zh\n\n"
                       "If the file already exists, an error is returned unless --force is specified.\n\n"
                       "Examples:\n"
                       "  vorn config init\n"
                       "  vorn config init --force",
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Init,
          .runs_without_config = true};
}

}  // namespace cmd
