// vorn config init/show/get/set: the local configuration file from the
// command line. None of them calls the platform.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "cmd/config_commands.h"
#include "cmd/registry.h"
#include "cmd/root.h"
#include "config/config.h"
#include "config/config_view.h"
#include "config/token_store.h"
#include "output/table.h"
#include "output/text_form.h"
#include "schema/schema.h"

namespace cmd {
namespace {

// The code shared by the failures that the init, get and set bodies report.
constexpr int kConfigError = 99999;

// True for whatever stat can reach, a directory included. A stat that fails for another reason,
// such as a parent directory that can't be searched, also counts as not existing.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Builds the small result objects of init, get and set. The values may be of any JSON type, which
// lets get pass on a number or a boolean as it is.
jsonv::Value TextMap(std::initializer_list<std::pair<const char*, jsonv::Value>> members) {
  jsonv::Object m;
  for (const auto& [k, v] : members) m.set(k, v);
  return jsonv::Value(std::move(m));
}

// Runs without a context when the old file can't be read: it needs nothing of it.
RunResult RunConfigInit(cli::Command& c) {
  // Answered before the file is looked at, so asking for the schema neither creates a file nor
  // fails on an existing one.
  if (HandleSchemaOrDescribe(c)) return {};
  const std::string path = config::ConfigPath();
  // Only an existing file without --force is refused. With no file, --force changes nothing; with
  // both, the save below replaces the old settings with the defaults.
  if (FileExists(path) && !c.GetBool("force")) {
    return tl::unexpected(Fail(kConfigError, "config file already exists at " + path + "; use --force to overwrite"));
  }
  config::Config defaults;
  if (auto saved = config::Save(defaults); !saved) {
    return tl::unexpected(Fail(kConfigError, "save config: " + saved.error()));
  }
  // There may be no context to ask for the format, so it is resolved from the command and the
  // defaults that were just saved.
  return output::Emit(TextMap({{"status", "ok"}, {"message", "config created"}, {"path", path}}),
                      {output::WithOutput(ResolveOutputFormat(&c, &defaults))});
}

// The payload is built from both the configuration and the token store, and the renderer passed
// here gives it a table form of its own.
RunResult RunConfigShow(Context& ctx, cli::Command& c) {
  jsonv::Value payload = config::ConfigShowPayload(*ctx.config, ctx.tokens.get());
  return output::Emit(payload, {output::WithOutput(OutputFormat(c, ctx)), output::WithTable(RenderConfigShowTable)});
}

// An error from the lookup is returned as a failure, so a refused key never shows up as an empty
// value.
RunResult RunConfigGet(Context& ctx, cli::Command& c, const std::string& key) {
  auto value = config::GetConfigValue(*ctx.config, key);
  if (!value) return tl::unexpected(Fail(kConfigError, value.error()));
  return output::Emit(TextMap({{"key", key}, {"value", *value}}), {output::WithOutput(OutputFormat(c, ctx))});
}

// Changes the loaded configuration first and then saves the whole of it. If SetConfigValue refuses
// the key or value, the function returns before Save and the file stays as it was.
RunResult RunConfigSet(Context& ctx, cli::Command& c, const std::string& key, const std::string& value) {
  if (auto r = config::SetConfigValue(*ctx.config, key, value); !r) return tl::unexpected(Fail(kConfigError, r.error()));
  if (auto saved = config::Save(*ctx.config); !saved) {
    return tl::unexpected(Fail(kConfigError, "save config: " + saved.error()));
  }
  // The echo differs from what was stored for one key: setting terminal_token to "abc" shows
  // "***", while setting lang to "en" shows "en". An empty token stays empty, so the output still
  // tells clearing from setting.
  std::string shown = value;
  if (key == "terminal_token") shown = value.empty() ? "" : "***";
  return output::Emit(TextMap({{"status", "ok"}, {"key", key}, {"value", shown}}),
                      {output::WithOutput(OutputFormat(c, ctx))});
}

// Sets the four members these commands use and leaves the rest of the parameter at its defaults.
schema::Parameter Param(const char* name, const char* type, bool required, const char* description) {
  schema::Parameter p;
  p.name = name;
  p.type = type;
  p.required = required;
  p.description = description;
  return p;
}

// The bodies ask for their entry without naming a key, so each key here must equal what
// schema::CommandPathKey makes of the command's path. Renaming a command means changing its key
// too, or --schema ends with the unregistered exit code.
void RegisterSchemas() {
  schema::Register("config init", schema::Spec{.command = "config init",
                                               .description = "Create the default configuration file",
                                               .parameters = {Param("force", "boolean", false, "Overwrite existing config")},
                                               .output_schema = schema::DataOutputSchema({{"status", {"string"}},
                                                                                          {"message", {"string"}},
                                                                                          {"path", {"string"}}})});
  schema::Register("config show",
                   schema::Spec{.command = "config show",
                                .description = "Display the current configuration",
                                .output_schema = schema::DataOutputSchema({{"base_url", {"string"}},
                                                                           {"client_app", {"string"}},
                                                                           {"lang", {"string"}},
                                                                           {"default_output", {"string"}},
                                                                           {"history_max", {"integer"}},
                                                                           {"history_enabled", {"boolean"}},
                                                                           {"current_user", {"string"}},
                                                                           {"current_region", {"string"}},
                                                                           {"current_project", {"string"}},
                                                                           {"data_cwd", {"string"}}})});
  // The value is declared as "any" because get returns it in its own type, whereas set declares
  // "string" for the text it echoes.
  schema::Register("config get",
                   schema::Spec{.command = "config get",
                                .description = "Get a configuration value",
                                .parameters = {Param("key", "string", true,
                                                     "Dot-path config key (e.g., base_url, current_region)")},
                                .output_schema = schema::DataOutputSchema({{"key", {"string"}}, {"value", {"any"}}})});
  schema::Register("config set", schema::Spec{.command = "config set",
                                              .description = "Set a configuration value",
                                              .parameters = {Param("key", "string", true, "Dot-path config key"),
                                                             Param("value", "string", true, "Value to set")},
                                              .output_schema = schema::DataOutputSchema({{"status", {"string"}},
                                                                                         {"key", {"string"}},
                                                                                         {"value", {"string"}}})});
}

}  // namespace

// Turns each member into a name and text pair, whatever its type. Unlike the billing list, a
// payload of the wrong shape is an error here and is not printed as text.
output::EmitResult RenderConfigShowTable(std::ostream& w, const jsonv::Value& data) {
  if (!data.is_object()) return tl::unexpected(codes::Error::Plain("config show: invalid data type"));
  output::KVPairs rows;
  for (const auto& m : data.as_object().members()) rows.emplace_back(m.first, output::DefaultText(m.second));
  // Sorting makes the row order independent of the payload's member order: base_url comes before
  // client_app, and client_app before current_project.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  output::RenderKVTable(w, rows, 0);
  return {};
}

}  // namespace cmd

// Each command is configured through its unique_ptr and then moved into the group, so nothing may
// touch the pointer after its AddCommand.
VORN_REGISTER_COMMANDS(config) {
  cli::Command& group = cmd::Group(root, "config", "CLI configuration management");
  group.long_help = "Manage the local CLI configuration file (~/.vorn/config.yaml).";

  auto init = std::make_unique<cli::Command>();
  init->use = "init";
  init->short_help = "Create the default configuration file";
  // The base URL is taken from the configuration code when the command is registered, but the
  // client_app and lang lines are plain text and must be edited by hand if those defaults change.
  init->long_help = "Create the default configuration file at ~/.vorn/config.yaml with production defaults:\n"
                    "  base_url:   " + config::DefaultBaseURL() + "\n"
                    "  client_app: vorn-cloud-cli\n"
                    "  lang:       zh\n\n"
                    "If the file already exists, an error is returned unless --force is specified.\n\n"
                    "Examples:\n"
                    "  vorn config init\n"
                    "  vorn config init --force";
  init->args = cli::ArbitraryArgs();
  init->LocalFlags().Bool("force", "", false, "Overwrite existing config file");
  // It rewrites the whole file, so it also mends one that can't be read.
  init->annotations[cmd::kRunsWithoutConfig] = "true";
  // Bind is not used here because it fails when there is no context, and init has to work in just
  // that case. The body's result therefore goes through ToCliResult directly.
  init->run = [](cli::Command& c, const std::vector<std::string>&) -> cli::Result {
    return cmd::ToCliResult(cmd::RunConfigInit(c));
  };
  group.AddCommand(std::move(init));

  auto show = std::make_unique<cli::Command>();
  show->use = "show";
  show->short_help = "Display the current configuration";
  show->long_help = "Display the current configuration. Token values are masked for security.\n\n"
                    "Examples:\n"
                    "  vorn config show\n"
                    "  vorn config show --output json";
  show->args = cli::ArbitraryArgs();
  // Bind supplies the loaded configuration, so unlike init this command fails when there is none.
  show->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    return cmd::RunConfigShow(ctx, c);
  });
  group.AddCommand(std::move(show));

  auto get = std::make_unique<cli::Command>();
  get->use = "get <key>";
  get->short_help = "Get a configuration value";
  get->long_help = "Get a single configuration value by dot-path key (e.g., base_url, current_region).\n\n"
                   "Examples:\n"
                   "  vorn config get base_url\n"
                   "  vorn config get current_project";
  get->args = cmd::SchemaAwareExactArgs(1);
  // The schema check must stay ahead of args.at(0). With --schema the argument check passes on an
  // empty list, and at(0) would then throw.
  get->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>& args) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    return cmd::RunConfigGet(ctx, c, args.at(0));
  });
  group.AddCommand(std::move(get));

  auto set = std::make_unique<cli::Command>();
  set->use = "set <key> <value>";
  set->short_help = "Set a configuration value";
  set->long_help = "Set a single configuration value by dot-path key (e.g., base_url, current_region).\n\n"
                   "Examples:\n"
                   "  vorn config set lang en\n"
                   "  vorn config set encrypt false";
  // Exactly two arguments: "set lang en" passes, while "set lang" is rejected before the body
  // runs. A value with spaces has to be quoted in the shell to count as one.
  set->args = cmd::SchemaAwareExactArgs(2);
  // As with get, the schema request has to return first, because both at() calls rely on the count
  // that such a request skips.
  set->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>& args) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    return cmd::RunConfigSet(ctx, c, args.at(0), args.at(1));
  });
  group.AddCommand(std::move(set));

  // Registers the entries of all four commands in one call, so that they are in place before any
  // command's run function can look them up.
  cmd::RegisterSchemas();
}
