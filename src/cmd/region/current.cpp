// vorn region current: the current region.
#include "cmd/commands.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "config/regions.h"

namespace cmd {
namespace {

// Describes by hand the fields that Current sets, so the two have to change together.
schema::Spec Spec() {
  return {.version = "1.0",
          .command = "region current",
          .description = "Show the current region",
          .parameters = {},
          .output_schema = schema::DataOutputSchema({
              {"current_region", {"string", "Current region display name; null if no region is set"}},
              {"region_name",
               {"string", "Current region localized name; only returned when current_region is non-empty"}},
              {"message", {"string", "Hint message when no region is set; only returned when current_region is null"}},
          }),
          .examples = {{"Show current region", "vorn region current --output json"}}};
}

// Answers from the loaded config without a platform call of its own. An unset region is a success:
// the result then carries a null region and a hint, and otherwise the region and its localized
// name.
RunResult Current(const Run& run) {
  // Leaves the function with the error when the check fails. It has to stay first, as the next
  // line dereferences the config without a test of its own.
  VORN_TRY(RequireAuth(run.ctx, codes::kRegionCurrentNotLoggedIn));
  const config::Config& cfg = *run.ctx.config;
  jsonv::Object data = jsonv::Object::Record();
  if (cfg.CurrentRegion.empty()) {
    // An explicit null keeps the key in the output, so scripts can test the value.
    data.set("current_region", nullptr);
    data.set("message", "no region set; run `vorn region switch <region>` to select one");
  } else {
    data.set("current_region", cfg.CurrentRegion);
    data.set("region_name", config::RegionName(cfg.CurrentRegion, cfg.Lang));
  }
  return Emit(run, jsonv::Value(std::move(data)), {output::WithExitCode(0)});
}

}  // namespace

// Spec is passed as a function, not as a finished value, so the description is built when it is
// called for.
CommandDef RegionCurrent() {
  return {.use = "current",
          .short_help = "Show the current region",
          .long_help = "Display the currently active region (zone). Returns success with current_region=null when "
                       "none is set.\n\nExamples:\n  vorn region current\n  vorn region current --output json",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Current};
}

}  // namespace cmd
