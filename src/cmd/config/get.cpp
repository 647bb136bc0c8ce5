// vorn config get <key>: one configuration value.
#include "cmd/commands.h"
#include "cmd/config/shared.h"
#include "codes/names.h"
#include "config/config.h"
#include "config/config_view.h"

namespace cmd {
namespace {

// The key is a plain string, while the value is declared as any, so a consumer must not assume
// text.
schema::Spec Spec() {
  return {.command = "config get",
          .description = "Get a configuration value",
          .parameters = {{.name = "key",
                          .type = "string",
                          .required = true,
                          .description = "Dot-path config key (e.g., base_url, current_region)"}},
          .output_schema = schema::DataOutputSchema({{"key", {"string"}}, {"value", {"any"}}})};
}

// The argument check in ConfigGet demands exactly one argument, which is what at(0) relies on. A
// failed lookup becomes a system error carrying the lookup's own text. On success the key is
// echoed as typed beside its value.
RunResult Get(const Run& run) {
  const std::string& key = run.args.at(0);
  auto value = config::GetConfigValue(*run.ctx.config, key);
  if (!value) return tl::unexpected(Fail(codes::kSystemError, value.error()));
  return Emit(run, TextMap({{"key", key}, {"value", *value}}));
}

}  // namespace

// Spec and Get are handed over as functions, not called here, so building the definition reads no
// configuration.
CommandDef ConfigGet() {
  return {.use = "get <key>",
          .short_help = "Get a configuration value",
          .long_help = "Get a single configuration value by dot-path key (e.g., base_url, current_region).\n\n"
                       "Examples:\n"
                       "  vorn config get base_url\n"
                       "  vorn config get current_project",
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Get};
}

}  // namespace cmd
