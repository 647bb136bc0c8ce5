// vorn project ls: the projects of one region with failed-task counts and billing groups.
#include <ostream>

#include "auth/regions_api.h"
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/paged_list.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
#include "params/accessors.h"
#include "project/billing.h"
#include "project/detail.h"
#include "project/list_query.h"

namespace cmd {
namespace {

constexpr const char* kLong =
    "List projects accessible to the current user in the current or specified region.\n"
    "Supports fuzzy search by project code/name, role filter, region override, and pagination.\n"
    "Supports table, json, and ndjson output.\n\nExamples:\n  vorn project ls\n"
    "  vorn project ls --role leader --page-size 10\n  vorn project ls --zone ve --output json\n"
    "  vorn project ls --zone QOZ-Center --output ndjson\n  vorn project ls --schema --output json\n"
    "  vorn project ls --describe --output json";

// The code is what requests are made with; the display name is what the user sees as the payload's
// zone.
struct ListZone {
  std::string code;
  std::string display;
};

// WithPagingDefs adds the paging flags to these four filters. Two things here are tied to code
// elsewhere: Ls also checks the role with IsValidProjectListRole, so a role added here must be
// known there, and the page size limit in the help is plain text that has to follow
// kProjectListMaxPageSize.
std::vector<FlagDef> Defs() {
  return WithPagingDefs(
      {
          {.name = "id", .shorthand = "i", .help = "Fuzzy filter by project code (contains match)", .example = "P2026"},
          {.name = "role",
           .help = "Filter by user role: leader, manager, analyst&visitor (or alias participant)",
           .description = "Filter by role: leader, manager, analyst&visitor (or alias participant)",
           .enum_values = {"leader", "manager", "analyst&visitor", "participant"}},
          {.name = "name",
           .shorthand = "n",
           .help = "Fuzzy filter by project name (contains match)",
           .example = "测试"},
          {.name = "zone",
           .shorthand = "z",
           .help = "Query region (defaults to current_region)",
           .example = "QOZ-Center"},
      },
      "Page number (default 1)", "Page size (default 20, max 100)", "Page size (max 100)");
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// The keys of a project record are named only in the text of `projects`, so a change to the row
// built by ListItem has to be carried over by hand.
schema::Spec Spec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "project ls";
  s.description = "List accessible projects in the current or specified region";
  s.parameters = Parameters(Defs());
  s.output_schema = schema::DataOutputSchema({
      {"zone", {"string", "Region display name for the query"}},
      {"total", {"integer", "Total matching projects"}},
      {"page", {"integer", "Current page number"}},
      {"page_size", {"integer", "Page size"}},
      {"projects", {"array", "Project records on this page; each item includes project_id, project_name, region, "
                             "failed_task_count, billing_group, is_arrears, current"}},
  });
  s.examples = {
      {"List all projects in the current region", "vorn project ls --output json"},
      {"Filter by role with pagination", "vorn project ls --role leader --page-size 10 --output json"},
      {"Query another region", "vorn project ls --zone QOZ-Center --output json"},
      {"Stream all matching projects", "vorn project ls --output ndjson"},
      {"JSON input", "vorn project ls --json '{\"name\":\"测试\",\"page_size\":10}' --output json"},
  };
  return s;
}

// Gives 0 for a missing member and for one that is not an integer, so a number held as a string
// also reads as 0.
int64_t IntMember(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_int() ? v->as_int() : 0;
}

// Works from the payload that EmitListPage builds, so the key `projects` must match the rows_key
// set in Ls. Without an array under that key, the payload is written in its default text form.
output::EmitResult RenderProjectListTable(std::ostream& w, const jsonv::Value& payload) {
  const jsonv::Value* projects = payload.is_object() ? payload.get("projects") : nullptr;
  if (projects == nullptr || !projects->is_array()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  // The zone is sanitized to one line here because it goes straight to the stream and not through
  // the table renderer.
  w << "\nProject list (region " << text::SanitizeText(TextOf(m, "zone"), text::Keep::Line) << ", total "
    << IntMember(m, "total") << ")\n\n";
  if (projects->as_array().empty()) {
    w << "(no matching projects)\n";
  } else {
    std::vector<output::Row> rows;
    for (const auto& item : projects->as_array()) {
      if (!item.is_object()) continue;
      const jsonv::Object& r = item.as_object();
      const jsonv::Value* arrears = r.find("is_arrears");
      const jsonv::Value* current = r.find("current");
      // The two flags count as set only when present and a true boolean; otherwise they show as
      // "false" and as a blank.
      rows.push_back({TextOf(r, "project_id"), TextOf(r, "project_name"),
                      std::to_string(IntMember(r, "failed_task_count")), TextOf(r, "billing_group"),
                      arrears != nullptr && arrears->is_bool() && arrears->as_bool() ? "true" : "false",
                      current != nullptr && current->is_bool() && current->as_bool() ? "*" : ""});
    }
    output::ListTableConfig cfg;
    cfg.Headers = {"Project ID", "Project Name", "Failed", "Billing Group", "Arrears", "Current"};
    output::RenderListTable(w, cfg, rows);
  }
  // Written for an empty page too, so a user who asked for a page past the end still sees the
  // paging numbers.
  w << params::PaginationHint(m);
  return {};
}

tl::expected<project::ListQuery, codes::Error> ResolveParams(const cli::Command& c) {
  params::FlagValues values;
  // The text filters are always put in, the paging flags only when the user typed them. An untyped
  // --page thus cannot override a page from the merged input, and without either the fallbacks of
  // 1 and 20 below apply.
  for (const char* name : {"id", "name", "role", "zone"}) PutFlag(values, c, name, Put::Always);
  PutFlag(values, c, "page", Put::IfChanged);
  PutFlag(values, c, "page-size", Put::IfChanged, "page_size");
  VORN_TRY_ASSIGN(const jsonv::Object merged, MergeInput(c, values));
  project::ListQuery q;
  q.ID = TextOf(merged, "id");
  q.Name = TextOf(merged, "name");
  q.Role = TextOf(merged, "role");
  q.Zone = TextOf(merged, "zone");
  q.Page = params::IntFromMerged(merged, "page", 1);
  q.PageSize = params::IntFromMerged(merged, "page_size", 20);
  return q;
}

// Turns the user's region input, or the configured region when there is none, into a zone code and
// its display name. The region list is requested before the two cases part, though only the match
// reads it directly.
tl::expected<ListZone, codes::Error> ResolveZone(const Context& ctx, const std::string& zone_input) {
  config::Config& cfg = *ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, *ctx.client);
  ListZone z;
  if (!zone_input.empty()) {
    auto hit = auth::MatchRegionInput(zone_input, regions, cfg.Lang);
    // Input that matches no region is an error that carries the input. Falling back to the current
    // region would show projects from a place the user did not ask for.
    if (!hit) {
      jsonv::Object details;
      details.set("zone", zone_input);
      return tl::unexpected(codes::Error(codes::New(codes::kProjectListRegionUnavailable, std::move(details))));
    }
    z.code = *hit;
  } else {
    z.code = cfg.CurrentZoneCode();
    if (z.code.empty()) return tl::unexpected(codes::Error(codes::New(codes::kProjectListNoRegion)));
  }
  // Derived from the code and not from the input, so the name shown does not depend on how the
  // user spelled the region.
  z.display = project::ZoneDisplayName(z.code, cfg.Lang);
  return z;
}

// Builds the row of one project. A null `billing` means none was found and gives an empty group
// name; an arrears state that is not known becomes false.
jsonv::Value ListItem(const project::ProjectRecord& r, int64_t failed, const project::BillingInfo* billing,
                      const std::string& current_project, const std::string& lang) {
  // A record object keeps its own key order. EmitListPage clears that mark for the NDJSON lines,
  // since Ls leaves sorted_lines at its default of true.
  jsonv::Object row = jsonv::Object::Record();
  row.set("project_id", r.Code);
  row.set("project_name", r.Name);
  row.set("region", r.Zone.empty() ? std::string() : project::ZoneDisplayName(r.Zone, lang));
  row.set("failed_task_count", static_cast<long long>(failed));
  row.set("billing_group", billing != nullptr ? billing->Name : std::string());
  row.set("is_arrears", project::BillingIsArrears(billing).value_or(false));
  // Without the emptiness test, a record with no code would be marked as current whenever no
  // project is selected, because two empty strings compare equal.
  row.set("current", !r.Code.empty() && r.Code == current_project);
  return row;
}

// Checks the login and the input, settles the zone, queries one page, then adds failed counts and
// billing to its records and hands the rows to EmitListPage. The list query and both lookups use
// the same zone code, so the added values belong to the region listed.
RunResult Ls(const Run& run) {
  const Context& ctx = run.ctx;
  VORN_TRY(RequireAuth(ctx, codes::kProjectListNotLoggedIn));
  config::Config& cfg = *ctx.config;
  VORN_TRY_ASSIGN(project::ListQuery q, ResolveParams(run.command));
  // An empty role means no filter. The test comes before the region and list requests, so a bad
  // role ends the command without them.
  if (!q.Role.empty() && !project::IsValidProjectListRole(q.Role)) {
    return tl::unexpected(codes::Error(codes::New(codes::kProjectListBadRole)));
  }
  // Paging values out of range are adjusted and not refused: page 0 becomes 1, page size -5
  // becomes 20, and a size over the limit becomes the limit. The adjusted values are also the ones
  // shown in the output.
  if (q.Page < 1) q.Page = 1;
  if (q.PageSize < 1) q.PageSize = 20;
  if (q.PageSize > project::kProjectListMaxPageSize) q.PageSize = project::kProjectListMaxPageSize;
  VORN_TRY_ASSIGN(const ListZone zone, ResolveZone(ctx, q.Zone));

  VORN_TRY_ASSIGN(const auto result, project::QueryProjectList(project::ClientPageSource(*ctx.client, zone.code), q));
  std::vector<std::string> codes_on_page;
  for (const auto& r : result.Records) {
    // A record without a code cannot be looked up, but it stays in the list with 0 failed tasks
    // and no billing group.
    if (!r.Code.empty()) codes_on_page.push_back(r.Code);
  }
  // Both lookups take the codes of the whole page in one call. Their results are not checked for
  // errors; a project missing from either map simply gets the default values below.
  auto failed = project::FetchFailedTaskCountsBatch(*ctx.client, codes_on_page, zone.code);
  auto billing = project::FetchProjectBillingBatch(*ctx.client, codes_on_page, zone.code);

  ListPage list(result.Total, q.Page, q.PageSize, RenderProjectListTable);
  list.rows_key = "projects";
  // Makes the NDJSON summary count the projects that match in total, which can be more than the
  // rows on this page.
  list.summary = true;
  list.payload.set("zone", zone.display);
  for (const auto& r : result.Records) {
    auto f = failed.find(r.Code);
    auto b = billing.find(r.Code);
    // The billing pointer refers into the map, which outlives the loop, and ListItem uses it only
    // while building the row.
    list.rows.push_back(ListItem(r, f == failed.end() ? 0 : f->second, b == billing.end() ? nullptr : &b->second,
                                 cfg.CurrentProject, cfg.Lang));
  }
  return EmitListPage(run, std::move(list));
}

}  // namespace

CommandDef ProjectLs() {
  return {.use = "ls",
          .short_help = "List available projects",
          .long_help = kLong,
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
