// vorn region switch <region>: makes another of the user's regions the current one.
#include <ctime>

#include "auth/regions_api.h"
#include "cmd/commands.h"
#include "cmd/container_session.h"
#include "cmd/input.h"
#include "cmd/region/shared.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/regions.h"
#include "config/terminal_session.h"
#include "timefmt/timefmt.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "Switch the current region (zone) for subsequent API calls.\n"
    "The region must be one of the current user's available regions. After switching,\n"
    "data_cwd is reset to /Files and current_project is auto-set to the user's most\n"
    "recently used project in the new zone (page=1&limit=1, first record).\n"
    "If the new zone has no projects, current_project is cleared.\n\nExamples:\n"
    "  vorn region switch QOZ-Center\n  vorn region switch QOZ-Center --output json";

// The fields listed here mirror the data.set calls at the end of Switch and have to be kept in
// step by hand.
schema::Spec Spec() {
  return {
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
  };
}

// The region named on the command line: the argument, else `region` or `zone`
// of the --json input.
tl::expected<std::string, codes::Error> ResolveRegion(const Run& run) {
  // Without an argument this is empty, and the region is expected from the JSON input.
  const std::string positional = run.args.empty() ? std::string() : run.args[0];
  params::FlagValues values;
  // Entered under both names because the loop below accepts either one.
  values.set("region", positional);
  values.set("zone", positional);
  // A merge failure leaves the function here with its own error, so the loop sees a valid merged
  // input.
  VORN_TRY_ASSIGN(auto merged, MergeInput(run.command, values, codes::kInvalidInput, params::Wording::English));
  // "region" goes first; "zone" counts when region is missing, empty or not a string.
  for (const char* key : {"region", "zone"}) {
    const jsonv::Value* v = merged.find(key);
    if (v != nullptr && v->is_string() && !v->as_string().empty()) return v->as_string();
  }
  // Nothing was named. Switch reports this as kRegionEmpty.
  return std::string();
}

// Validates first, then changes the config in memory, looks up a project for the new region, and
// saves once. A refused region returns before the region, directory, session or project is
// touched. There is no shortcut for the region that is already current: it too gets a reset
// directory, a cleared session and a new look-up.
RunResult Switch(const Run& run) {
  // Comes before the input is read, so a missing login is reported ahead of a bad region, and
  // before config and client are dereferenced.
  VORN_TRY(RequireAuth(run.ctx, codes::kRegionNotLoggedIn));
  VORN_TRY_ASSIGN(auto input, ResolveRegion(run));
  if (input.empty()) return tl::unexpected(Fail(codes::kRegionEmpty, "region id is empty"));
  config::Config& cfg = *run.ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, *run.ctx.client);
  auto zone = auth::MatchRegionInput(input, regions, cfg.Lang);
  // The details repeat the input as typed, so the refused region can be read from JSON output.
  if (!zone) {
    jsonv::Object details;
    details.set("error", "region " + input + " not available");
    details.set("zone", input);
    return tl::unexpected(codes::Error(codes::New(codes::kRegionNotAvailable, jsonv::Value(std::move(details)))));
  }
  // From here on the region is a name in the display language; Ls resolves it back to a zone code
  // when it marks the current one.
  const std::string name = config::RegionName(*zone, RegionDisplayLanguage(cfg));
  // Copied now, since the result reports the old region and project after both fields have been
  // overwritten.
  const std::string previous_region = cfg.CurrentRegion;
  const std::string previous_project = cfg.CurrentProject;

  cfg.CurrentRegion = name;
  cfg.DataCwd = "/Files";
  // The return value decides whether the user gets a note about the dropped session, so clearing
  // and testing are one step.
  if (config::ClearTerminalSession(cfg)) NoteContainerSessionCleared(run.ctx);

  // The look-up runs with the new region and no project. When it fails the
  // project stays empty: a project of the old region is not valid in the new one.
  cfg.CurrentProject.clear();
  if (auto project = auth::FetchDefaultProjectCode(*run.ctx.client); project) {
    cfg.CurrentProject = project->code;
  } else {
    // The switch still succeeds with an empty project; the user is only warned.
    run.ctx.Warn("failed to auto-select default project: " + project.error().Error());
  }

  // Saved after the last change, so the file gets region, directory, session and project as one
  // consistent set. If saving fails, the config in memory already has the new values but the
  // command returns an error.
  if (auto saved = config::Save(cfg); !saved) {
    return tl::unexpected(Fail(codes::kRegionNotAvailable, "save config: " + saved.error()));
  }

  jsonv::Object data = jsonv::Object::Record();
  data.set("previous_region", previous_region);
  data.set("current_region", name);
  data.set("previous_project", previous_project);
  // Taken from the config after the look-up, so it is empty when that failed.
  data.set("current_project", cfg.CurrentProject);
  data.set("switch_time", timefmt::FormatLocal(std::time(nullptr)));
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

// Allows no argument at all, because the region can be given through --json; two or more are
// refused.
CommandDef RegionSwitch() {
  return {.use = "switch <region>",
          .short_help = "Switch the current region",
          .long_help = kLong,
          .args = cli::MaximumNArgs(1),
          .schema = Spec,
          .run = Switch};
}

}  // namespace cmd
