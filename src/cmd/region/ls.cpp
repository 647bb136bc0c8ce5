// vorn region ls: the regions available to the user, the current one marked.
#include "auth/regions_api.h"
#include "cmd/commands.h"
#include "cmd/region/shared.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/regions.h"
#include "output/table.h"
#include "output/text_form.h"

namespace cmd {
namespace {

// The item layout of "regions" is given in words, so a key added to the rows in Ls has to be added
// to that text too.
schema::Spec Spec() {
  return {.version = "1.0",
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
          .examples = {{"List available regions", "vorn region ls --output json"}}};
}

// Table form of the payload that Ls builds. It reads JSON, so kinds are checked first: {"name":
// "A", "current": true} gives the row "A", "*", and an item without a string name gives a row with
// an empty name.
output::EmitResult RenderRegionListTable(std::ostream& w, const jsonv::Value& data) {
  const jsonv::Value* regions = data.is_object() ? data.get("regions") : nullptr;
  // Without a regions array the data is printed in the general text form.
  if (regions == nullptr || !regions->is_array()) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  std::vector<output::Row> rows;
  for (const jsonv::Value& item : regions->as_array()) {
    const jsonv::Value* name = item.is_object() ? item.get("name") : nullptr;
    const jsonv::Value* current = item.is_object() ? item.get("current") : nullptr;
    bool is_current = current != nullptr && current->is_bool() && current->as_bool();
    rows.push_back({output::Cell(name != nullptr && name->is_string() ? name->as_string() : std::string()),
                    output::Cell(is_current ? "*" : "")});
  }
  output::ListTableConfig cfg;
  // Same order and number as the cells pushed above.
  cfg.Headers = {"NAME", "CURRENT"};
  output::RenderListTable(w, cfg, rows);
  return {};
}

// Builds one record for a region and gives the records to Emit both inside the payload and as a
// separate list.
RunResult Ls(const Run& run) {
  // Must precede the dereferences of config and client below, which have no null test of their
  // own.
  VORN_TRY(RequireAuth(run.ctx, codes::kRegionNotLoggedIn));
  config::Config& cfg = *run.ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, *run.ctx.client);
  if (regions.empty()) return tl::unexpected(Fail(codes::kRegionListEmpty, "no available regions"));
  const std::string lang = RegionDisplayLanguage(cfg);
  // The config holds a region name, as Switch stores it, while the list has zone codes; resolving
  // it makes the two comparable.
  const std::string current_zone = config::ResolveZoneCode(cfg.CurrentRegion, cfg.Language);
  jsonv::Array rows;
  for (const auto& r : regions) {
    jsonv::Object row = jsonv::Object::Record();
    // The lookup by zone code is a fallback for a region that came without a name.
    row.set("name", r.Name.empty() ? config::RegionName(r.Zone, lang) : r.Name);
    row.set("current", r.Zone == current_zone);
    rows.emplace_back(std::move(row));
  }
  // One count fills the page and summary values, as the list is shown whole: 3 regions give 1, 3,
  // 3 and 3, 3, 0.
  const auto n = static_cast<int64_t>(rows.size());
  jsonv::Object data = jsonv::Object::Record();
  data.set("current_region", cfg.CurrentRegion);
  // Not moved, because WithRecords needs rows once more.
  data.set("regions", rows);
  return Emit(run, jsonv::Value(std::move(data)),
              {output::WithExitCode(0), output::WithPagination(1, n, n), output::WithTable(RenderRegionListTable),
               output::WithRecords(jsonv::Value(rows)), output::WithSummary(n, n, 0)});
}

}  // namespace

CommandDef RegionLs() {
  return {.use = "ls",
          .short_help = "List available regions",
          .long_help = "List the regions (zones) available to the current user.\n\nExamples:\n  vorn region ls\n"
                       "  vorn region ls --output json\n  vorn region ls --output ndjson",
          .args = cli::ArbitraryArgs(),
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
