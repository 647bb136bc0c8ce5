// vorn region ls / switch / current: the user's available regions and the
// current one.
#include <ctime>
#include <iostream>
#include <ostream>

#include "auth/regions_api.h"
#include "cli/command.h"
#include "cmd/command_util.h"
#include "cmd/context.h"
#include "cmd/registry.h"
#include "config/config.h"
#include "config/regions.h"
#include "jsonv/json.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/command_input.h"
#include "schema/schema.h"
#include "timefmt/timefmt.h"

namespace cmd {

namespace {

constexpr int kNotLoggedIn = 70102;      // ls, switch
// RunRegionCurrent and the login check in front of it both fail with this code, so a caller can
// tell that failure from one of ls or switch.
constexpr int kCurrentNotLoggedIn = 70201;
constexpr int kNoRegions = 70001;
constexpr int kRegionNotAvailable = 70101;
constexpr int kRegionEmpty = 70103;

// Language wins when it is set: Language "en" with Lang "zh" gives "en", an empty Language with
// Lang "zh" gives "zh". When both are empty the result is empty too.
std::string DisplayLanguage(const config::Config& cfg) { return cfg.Language.empty() ? cfg.Lang : cfg.Language; }

// RunRegionLs hands this function to Emit as its table form. It works from the JSON value, not
// from the typed regions, so it checks the kind of a value before reading it. An item {"name":
// "A", "current": true} becomes the row "A", "*".
output::EmitResult RenderRegionListTable(std::ostream& w, const jsonv::Value& data) {
  const jsonv::Value* regions = data.is_object() ? data.get("regions") : nullptr;
  // Data without a regions array is written in the general text form, not as an empty table.
  if (regions == nullptr || !regions->is_array()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  std::vector<output::Row> rows;
  for (const jsonv::Value& item : regions->as_array()) {
    // An item that is no object, or has no string name, still yields a row with an empty name, so
    // the table has as many rows as the array has items.
    const jsonv::Value* name = item.is_object() ? item.get("name") : nullptr;
    const jsonv::Value* current = item.is_object() ? item.get("current") : nullptr;
    // A missing or non-boolean mark counts as not current.
    bool is_current = current != nullptr && current->is_bool() && current->as_bool();
    rows.push_back({output::Cell(name != nullptr && name->is_string() ? name->as_string() : std::string()),
                    output::Cell(is_current ? "*" : "")});
  }
  output::ListTableConfig cfg;
  // The headers pair up with the two cells pushed for a row above; a new column needs both, in the
  // same position.
  cfg.Headers = {"NAME", "CURRENT"};
  output::RenderListTable(w, cfg, rows);
  return {};
}

// Turns the available regions into JSON records and passes them to Emit twice: inside the payload
// under "regions", and on their own as the record list. The current region is found by comparing
// zone codes, not names.
RunResult RunRegionLs(Context& ctx, const std::string& format) {
  if (!ctx.config) return tl::unexpected(Fail(kNotLoggedIn, "config not loaded"));
  config::Config& cfg = *ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, ctx.client.get());
  // An empty list is reported as an error, so the code below has at least one region to show.
  if (regions.empty()) return tl::unexpected(Fail(kNoRegions, "no available regions"));
  const std::string lang = DisplayLanguage(cfg);
  // RunRegionSwitch stores a region's name in CurrentRegion, while the list carries zone codes.
  // The stored value has to be resolved to a code first, or the comparison below would set a name
  // against a code.
  const std::string current_zone = config::ResolveZoneCode(cfg.CurrentRegion, cfg.Language);
  jsonv::Array rows;
  for (const auto& r : regions) {
    jsonv::Object row = jsonv::Object::Record();
    // A name that came with the region is preferred; an empty one is looked up from the zone code
    // in the display language.
    row.set("name", r.Name.empty() ? config::RegionName(r.Zone, lang) : r.Name);
    row.set("current", r.Zone == current_zone);
    rows.emplace_back(std::move(row));
  }
  // The list is not split into pages, so the one count serves throughout: with 3 regions,
  // WithPagination gets 1, 3, 3 and WithSummary gets 3, 3, 0.
  const auto n = static_cast<int64_t>(rows.size());
  jsonv::Object data = jsonv::Object::Record();
  data.set("current_region", cfg.CurrentRegion);
  // Pass rows without moving it: WithRecords below reads it again.
  data.set("regions", rows);
  return output::Emit(jsonv::Value(std::move(data)),
                      {output::WithOutput(format), output::WithExitCode(0), output::WithPagination(1, n, n),
                       output::WithTable(RenderRegionListTable), output::WithRecords(jsonv::Value(rows)),
                       output::WithSummary(n, n, 0)});
}

// The region named on the command line: the argument, else `region` or `zone`
// of the --json input.
tl::expected<std::string, codes::Error> ResolveRegionSwitchZone(const cli::Command& c,
                                                                const std::vector<std::string>& args) {
  // The argument is optional at this point, because the region may come from the JSON input
  // instead.
  const std::string positional = args.empty() ? std::string() : args[0];
  params::FlagValues values;
  // The one argument is entered under both names, since the loop below accepts either.
  values.set("region", positional);
  values.set("zone", positional);
  auto merged = params::MergeCommandInput(c, values, 2, params::Wording::English);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  // "region" is tried before "zone". If the merged input holds an empty region and the zone
  // "QOZ-YQ", the result is "QOZ-YQ". A value that is not a string is passed over, not rejected.
  for (const char* key : {"region", "zone"}) {
    const jsonv::Value* v = merged->find(key);
    if (v != nullptr && v->is_string() && !v->as_string().empty()) return v->as_string();
  }
  // Empty means that no region was named. That is no error here; RunRegionSwitch turns it into
  // kRegionEmpty.
  return std::string();
}

// One filled field is enough, so a partly recorded session counts as well. Keep this list equal to
// the fields RunRegionSwitch clears: a field cleared there but not tested here could vanish
// without the warning.
bool HasTerminalSession(const config::Config& cfg) {
  return !cfg.TerminalURL.empty() || !cfg.TerminalToken.empty() || !cfg.TerminalTaskID.empty() ||
         !cfg.TerminalWorkspaceID.empty() || !cfg.TerminalWorkspaceStatus.empty();
}

// Checks the input and finds the zone before it changes the region, directory, session or project,
// so a refused region leaves those as they were. The changes are then made in memory and saved
// once at the end. Switching to the region that is already current takes the same path: it too
// resets the directory, drops the session and looks up the project again.
RunResult RunRegionSwitch(Context& ctx, const std::string& input, const std::string& format) {
  if (input.empty()) return tl::unexpected(Fail(kRegionEmpty, "region id is empty"));
  if (!ctx.config) return tl::unexpected(Fail(kNotLoggedIn, "config not loaded"));
  config::Config& cfg = *ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, ctx.client.get());
  auto zone = auth::MatchRegionInput(input, regions, cfg.Lang);
  // The error carries an object with the input as typed, so a reader of JSON output can see which
  // region was refused.
  if (!zone) {
    jsonv::Object details;
    details.set("error", "region " + input + " not available");
    details.set("zone", input);
    return tl::unexpected(codes::Error(codes::New(kRegionNotAvailable, jsonv::Value(std::move(details)))));
  }
  // The name, not the zone code, goes into the config; RunRegionLs resolves it back to a code. It
  // follows the display language, so one zone may be stored under different names.
  const std::string name = config::RegionName(*zone, DisplayLanguage(cfg));
  // Both old values are copied before they are overwritten, because the result reports them next
  // to the new ones.
  const std::string previous_region = cfg.CurrentRegion;
  const std::string previous_project = cfg.CurrentProject;

  cfg.CurrentRegion = name;
  cfg.DataCwd = "/Files";
  // Test before the fields are cleared, as afterwards the answer would be false in every case. The
  // message says that the container itself keeps running and how to close it from the old project;
  // what goes away here is the local record. It is written to stderr, which keeps it out of output
  // piped from stdout.
  if (HasTerminalSession(cfg)) {
    std::cerr << "warning: 已清除上一个上下文的在线容器会话；该容器仍在运行，如需释放请切回原项目后执行 vorn terminal "
                 "close --force\n";
  }
  cfg.TerminalURL.clear();
  cfg.TerminalToken.clear();
  cfg.TerminalTaskID.clear();
  cfg.TerminalWorkspaceID.clear();
  cfg.TerminalWorkspaceStatus.clear();

  if (ctx.client) {
    // The look-up runs with the new region and no project. When it fails the
    // project stays empty: a project of the old region is not valid in the new one.
    cfg.CurrentProject.clear();
    auto project = auth::FetchDefaultProjectCode(ctx.client.get());
    if (project) {
      cfg.CurrentProject = project->code;
    } else {
      // A failed look-up is a warning, not an error: the switch goes on and is saved with an empty
      // project.
      Warn("failed to auto-select default project: " + project.error().Error());
    }
  }

  // Saving comes last, so that the new region, directory, cleared session and project reach the
  // file together. A save after the region alone could leave the new region beside the old project
  // if the run stopped there.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(kRegionNotAvailable, "save config: " + saved.error()));
  }

  jsonv::Object data = jsonv::Object::Record();
  data.set("previous_region", previous_region);
  data.set("current_region", name);
  data.set("previous_project", previous_project);
  // Read from the config after the look-up, so this is the project that was saved, which may be
  // empty.
  data.set("current_project", cfg.CurrentProject);
  data.set("switch_time", timefmt::FormatLocal(std::time(nullptr)));
  return output::Emit(jsonv::Value(std::move(data)), {output::WithOutput(format), output::WithExitCode(0)});
}

// Reports what the config holds and changes nothing. Having no region set is a success, and the
// output then has "message" where it would otherwise have "region_name".
RunResult RunRegionCurrent(Context& ctx, const std::string& format) {
  if (!ctx.config) return tl::unexpected(Fail(kCurrentNotLoggedIn, "config not loaded"));
  const config::Config& cfg = *ctx.config;
  jsonv::Object data = jsonv::Object::Record();
  if (cfg.CurrentRegion.empty()) {
    // The key stays present with a JSON null, so a script can test its value without first
    // checking that it exists.
    data.set("current_region", nullptr);
    data.set("message", "no region set; run `vorn region switch <region>` to select one");
  } else {
    data.set("current_region", cfg.CurrentRegion);
    data.set("region_name", config::RegionName(cfg.CurrentRegion, cfg.Lang));
  }
  return output::Emit(jsonv::Value(std::move(data)), {output::WithOutput(format), output::WithExitCode(0)});
}

void RegisterSchemas() {
  schema::Register(
      "region ls",
      schema::Spec{
          .version = "1.0",
          .command = "region ls",
          .description = "List regions available to the current user",
          .parameters = {},
          .output_schema = schema::DataOutputSchema({
              {"current_region", {"string", "Current region display name"}},
              {"regions",
               {"array",
                "List of available regions; each item is an object {name: display name, current: whether it is the "
                "current region}"}},
          }),
          .examples = {{"List available regions", "vorn region ls --output json"}},
      });
  // Only "region" is described as a parameter, though ResolveRegionSwitchZone also takes "zone"
  // from the JSON input.
  schema::Register(
      "region switch",
      schema::Spec{
          .version = "1.0",
          .command = "region switch",
          .description = "Switch the current region; subsequent commands will execute based on the new region",
          .parameters = {schema::Parameter{
              .name = "region",
              .type = "string",
              .required = true,
              .description = "Region identifier to switch to, must be one of the user's available regions; can be "
                             "passed as positional arg or via --json",
              .example = "QOZ-SZ",
          }},
          .output_schema = schema::DataOutputSchema({
              {"previous_region", {"string", "Previous region identifier"}},
              {"current_region", {"string", "New region identifier after switch"}},
              {"previous_project", {"string", "Previous project ID"}},
              {"current_project", {"string", "Auto-selected project ID after switch; empty if no project in the new region"}},
              {"switch_time", {"string", "Switch time (ISO8601)"}},
          }),
          .examples =
              {
                  {"Switch to QOZ-YQ region", "vorn region switch QOZ-YQ --output json"},
                  {"JSON input (Linux/macOS Bash, zsh)", R"(vorn region switch --json '{"region":"QOZ-YQ"}' --output json)"},
                  {"JSON input (Windows PowerShell 5, double quotes outside with escaped inner quotes)",
                   R"(vorn region switch --json "{\"region\":\"QOZ-YQ\"}" --output json)"},
                  {"JSON file input (cross-shell universal)", "vorn region switch --json @params.json --output json"},
              },
      });
  schema::Register(
      "region current",
      schema::Spec{
          .version = "1.0",
          .command = "region current",
          .description = "Show the current region",
          .parameters = {},
          .output_schema = schema::DataOutputSchema({
              {"current_region", {"string", "Current region display name; null if no region is set"}},
              {"region_name", {"string", "Current region localized name; only returned when current_region is non-empty"}},
              {"message", {"string", "Hint message when no region is set; only returned when current_region is null"}},
          }),
          .examples = {{"Show current region", "vorn region current --output json"}},
      });
}

}  // namespace

// The macro turns this block into a function and queues it through a static Registrar before main
// runs. BuildRoot calls it later with the finished root command.
VORN_REGISTER_COMMANDS(region) {
  cli::Command& group = Group(root, "region", "Region (zone) management");
  group.long_help = "Manage VORN Cloud regions (zones): ls, switch, and show current.";

  auto ls = std::make_unique<cli::Command>();
  ls->use = "ls";
  ls->short_help = "List available regions";
  ls->long_help =
      "List the regions (zones) available to the current user.\n\nExamples:\n  vorn region ls\n"
      "  vorn region ls --output json\n  vorn region ls --output ndjson";
  // Extra words are accepted and ignored; the handler leaves its argument list unnamed.
  ls->args = cli::ArbitraryArgs();
  ls->run = Bind([](Context& ctx, cli::Command& c, const std::vector<std::string>&) -> RunResult {
    // Schema and describe requests are answered ahead of the login check, so they work for a user
    // who is not logged in.
    if (HandleSchemaOrDescribe(c)) return {};
    if (auto a = RequireAuth(&ctx, kNotLoggedIn); !a) return tl::unexpected(a.error());
    return RunRegionLs(ctx, OutputFormat(c, ctx));
  });

  auto sw = std::make_unique<cli::Command>();
  sw->use = "switch <region>";
  sw->short_help = "Switch the current region";
  sw->long_help =
      "Switch the current region (zone) for subsequent API calls.\n"
      "The region must be one of the current user's available regions. After switching,\n"
      "data_cwd is reset to /Files and current_project is auto-set to the user's most\n"
      "recently used project in the new zone (page=1&limit=1, first record).\n"
      "If the new zone has no projects, current_project is cleared.\n\nExamples:\n"
      "  vorn region switch QOZ-Center\n  vorn region switch QOZ-Center --output json";
  // At most one, not exactly one: the region may come through --json. With neither, the command
  // still runs and ends in kRegionEmpty.
  sw->args = cli::MaximumNArgs(1);
  sw->run = Bind([](Context& ctx, cli::Command& c, const std::vector<std::string>& args) -> RunResult {
    if (HandleSchemaOrDescribe(c)) return {};
    if (auto a = RequireAuth(&ctx, kNotLoggedIn); !a) return tl::unexpected(a.error());
    // Resolved after the login check, so a user who is not logged in gets that error even when the
    // input is bad as well.
    auto input = ResolveRegionSwitchZone(c, args);
    if (!input) return tl::unexpected(input.error());
    return RunRegionSwitch(ctx, *input, OutputFormat(c, ctx));
  });

  auto current = std::make_unique<cli::Command>();
  current->use = "current";
  current->short_help = "Show the current region";
  current->long_help =
      "Display the currently active region (zone). Returns success with current_region=null when none is set.\n\n"
      "Examples:\n  vorn region current\n  vorn region current --output json";
  current->args = cli::ArbitraryArgs();
  current->run = Bind([](Context& ctx, cli::Command& c, const std::vector<std::string>&) -> RunResult {
    if (HandleSchemaOrDescribe(c)) return {};
    if (auto a = RequireAuth(&ctx, kCurrentNotLoggedIn); !a) return tl::unexpected(a.error());
    return RunRegionCurrent(ctx, OutputFormat(c, ctx));
  });

  // The group takes ownership here, and the three local pointers are null afterwards; set up a
  // command before its line.
  group.AddCommand(std::move(ls));
  group.AddCommand(std::move(sw));
  group.AddCommand(std::move(current));
  RegisterSchemas();
}

}  // namespace cmd
