// vorn config set <key> <value>: one configuration value, saved.
#include "cmd/commands.h"
#include "cmd/config/shared.h"
#include "cmd/root.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/config_view.h"

namespace cmd {
namespace {

schema::Spec Spec() {
  return {.command = "config set",
          .description = "Set a configuration value",
          .parameters = {{.name = "key", .type = "string", .required = true, .description = "Dot-path config key"},
                         {.name = "value", .type = "string", .required = true, .description = "Value to set"}},
          .output_schema =
              schema::DataOutputSchema({{"status", {"string"}}, {"key", {"string"}}, {"value", {"string"}}})};
}

// Works in three steps whose order matters: change the loaded record, save it, then answer from
// the changed record.
RunResult Set(const Run& run) {
  const std::string& key = run.args.at(0);
  const std::string& value = run.args.at(1);
  config::Config& cfg = *run.ctx.config;
  // A key or value that is refused returns before Save, so the file is not rewritten.
  if (auto r = config::SetConfigValue(cfg, key, value); !r) return tl::unexpected(Fail(codes::kSystemError, r.error()));
  // The whole record is saved, not just the one key, so what the run loaded for the other settings
  // is handed to Save too.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kSystemError, "save config: " + saved.error()));
  }
  // Only this copy for the answer is masked; SetConfigValue received the value as typed. The
  // comparison is exact, so another secret key would have to be added here, or its value would be
  // echoed in full.
  std::string shown = value;
  if (key == "terminal_token") shown = value.empty() ? "" : "***";
  // A new default_output governs this command's own answer.
  return Emit(run, TextMap({{"status", "ok"}, {"key", key}, {"value", shown}}),
              {output::WithOutput(ResolveOutputFormat(&run.command, &cfg))});
}

}  // namespace

// Exactly two arguments are required, which Set relies on when it reads positions 0 and 1.
CommandDef ConfigSet() {
  return {.use = "set <key> <value>",
          .short_help = "Set a configuration value",
          .long_help = "Set a single configuration value by dot-path key (e.g., base_url, current_region).\n\n"
                       "Examples:\n"
                       "  vorn config set lang en\n"
                       "  vorn config set encrypt false",
          .args = SchemaAwareExactArgs(2),
          .schema = Spec,
          .run = Set};
}

}  // namespace cmd
