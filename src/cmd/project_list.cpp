// vorn project ls: the projects of one region with failed-task counts and billing groups.
#include <sstream>

#include "client/client.h"
#include "cmd/project_cmds.h"
#include "config/config.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"
#include "params/accessors.h"
#include "params/command_input.h"
#include "project/billing.h"
#include "project/detail.h"
#include "auth/regions_api.h"
#include "schema/schema.h"

namespace cmd {

namespace {

// A key that is absent and a key holding a non-string both come back as an empty string, so
// callers cannot tell the two apart. In ResolveProjectListParams that means a numeric "id" in the
// merged input acts as no filter instead of raising an error here.
std::string NonEmptyText(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Integer counterpart of NonEmptyText: an absent key or a value of another type reads as 0, so a 0
// in the table can also mean that the field was not there.
int64_t IntMember(const jsonv::Object& m, std::string_view key) {
  const jsonv::Value* v = m.find(key);
  return v != nullptr && v->is_int() ? v->as_int() : 0;
}

// Table renderer handed to output::Emit by RunProjectList. It reads the finished payload back by
// key, so renaming a key there or in BuildProjectListItem without changing it here gives blank or
// zero cells, not an error.
output::EmitResult RenderProjectListTable(std::ostream& w, const jsonv::Value& payload) {
  // The object test has to come before the lookup. A payload without a "projects" array falls back
  // to plain text instead of an empty table.
  const jsonv::Value* projects = payload.is_object() ? payload.get("projects") : nullptr;
  if (projects == nullptr || !projects->is_array()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  const jsonv::Object& m = payload.as_object();
  // The total counts matches across pages, not the rows printed below: 45 matches with a page size
  // of 20 show "total 45" above 20 rows. The zone is sanitized here because it is written straight
  // to the stream, outside the table renderer.
  w << "\nProject list (region " << output::SanitizeText(NonEmptyText(m, "zone"), output::Keep::Line) << ", total " << IntMember(m, "total") << ")\n\n";
  if (projects->as_array().empty()) {
    w << "(no matching projects)\n";
  } else {
    std::vector<output::Row> rows;
    for (const auto& item : projects->as_array()) {
      // as_object() is valid on objects alone, so other entries are dropped and the rest of the
      // page still prints.
      if (!item.is_object()) continue;
      const jsonv::Object& r = item.as_object();
      const jsonv::Value* arrears = r.find("is_arrears");
      const jsonv::Value* current = r.find("current");
      // The six cells follow the order of cfg.Headers below, and a new column needs a change in
      // both places. Flags are tested with is_bool() before as_bool(); a flag that is absent or of
      // another type shows as "false" for arrears and as a blank for current.
      rows.push_back({NonEmptyText(r, "project_id"), NonEmptyText(r, "project_name"),
                      std::to_string(IntMember(r, "failed_task_count")), NonEmptyText(r, "billing_group"),
                      arrears != nullptr && arrears->is_bool() && arrears->as_bool() ? "true" : "false",
                      current != nullptr && current->is_bool() && current->as_bool() ? "*" : ""});
    }
    output::ListTableConfig cfg;
    cfg.Headers = {"Project ID", "Project Name", "Failed", "Billing Group", "Arrears", "Current"};
    output::RenderListTable(w, cfg, rows);
  }
  // Placed after the branch so that the hint also follows an empty page, for instance when the
  // requested page lies beyond the last match.
  w << params::PaginationHint(m);
  return {};
}

// Validates input first, then resolves the region, queries one page of projects, looks up
// failed-task counts and billing for the codes on that page, and joins the three into the payload.
// The failed query ends the command, while codes without a count or billing entry just get default
// values.
RunResult RunProjectList(Context& ctx, const cli::Command& c) {
  if (auto a = RequireAuth(&ctx, 41201); !a) return tl::unexpected(a.error());
  if (!ctx.config) return tl::unexpected(Fail(41202, "config not loaded"));
  config::Config& cfg = *ctx.config;
  auto q = ResolveProjectListParams(c);
  if (!q) return tl::unexpected(q.error());
  // An empty role means no role filter and skips the check. A bad role is refused before the
  // region lookup and the project query run.
  if (!q->Role.empty() && !project::IsValidProjectListRole(q->Role)) {
    return tl::unexpected(codes::Error(codes::New(41207)));
  }
  // Out-of-range paging is corrected, not rejected: page -3 becomes 1, page size 0 becomes 20, and
  // a size above the maximum is cut to kProjectListMaxPageSize. The lower bound is tested first,
  // so a size of 0 gets the default. The corrected numbers are also the ones reported in the
  // payload and pagination data.
  if (q->Page < 1) q->Page = 1;
  if (q->PageSize < 1) q->PageSize = 20;
  if (q->PageSize > project::kProjectListMaxPageSize) q->PageSize = project::kProjectListMaxPageSize;
  auto zone = ResolveProjectListZone(ctx, q->Zone);
  if (!zone) return tl::unexpected(zone.error());
  // The client is dereferenced for ClientPageSource just below, so this test must stay ahead of
  // that call.
  if (!ctx.client) return tl::unexpected(Fail(99999, "http client not available in context"));

  auto result = project::QueryProjectList(project::ClientPageSource(*ctx.client, zone->code), *q);
  if (!result) return tl::unexpected(codes::Error(result.error()));
  std::vector<std::string> codes_on_page;
  // Records without a code cannot be looked up, so they are left out of the batch requests. They
  // still appear in the output, because the join below walks result->Records again.
  for (const auto& r : result->Records) {
    if (!r.Code.empty()) codes_on_page.push_back(r.Code);
  }
  // Both batch calls take the region code, not the display name, and return maps keyed by project
  // code.
  auto failed = project::FetchFailedTaskCountsBatch(ctx.client.get(), codes_on_page, zone->code);
  auto billing = project::FetchProjectBillingBatch(ctx.client.get(), codes_on_page, zone->code);

  jsonv::Array rows;
  jsonv::Array records;
  for (const auto& r : result->Records) {
    // A code without an entry counts as 0 failed tasks, and a code without billing passes a null
    // pointer, which BuildProjectListItem turns into an empty group and no arrears.
    auto f = failed.find(r.Code);
    auto b = billing.find(r.Code);
    jsonv::Value row = BuildProjectListItem(r, f == failed.end() ? 0 : f->second, b == billing.end() ? nullptr : &b->second,
                                            cfg.CurrentProject, cfg.Lang);
    // The record line is copied from the row before the row is moved into the payload array;
    // swapping these steps would copy from a moved-from value. Clearing the record mark on the
    // copy leaves the row in "projects" as it was built.
    jsonv::Object line = row.as_object();
    line.set_record(false);
    records.emplace_back(std::move(line));
    rows.push_back(std::move(row));
  }
  jsonv::Object payload = jsonv::Object::Map();
  payload.set("zone", zone->display);
  payload.set("total", static_cast<long long>(result->Total));
  payload.set("page", static_cast<long long>(q->Page));
  payload.set("page_size", static_cast<long long>(q->PageSize));
  payload.set("projects", std::move(rows));
  return output::Emit(payload, {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0),
                                output::WithPagination(q->Page, q->PageSize, result->Total),
                                output::WithTable(RenderProjectListTable), output::WithRecords(jsonv::Value(std::move(records))),
                                output::WithSummary(result->Total, result->Total, 0)});
}

}  // namespace

// Collects flags, merges them with the command's other input and reads the result into a query.
// Range and role checks are left to RunProjectList, so the returned numbers may still be zero,
// negative or too large.
tl::expected<project::ListQuery, codes::Error> ResolveProjectListParams(const cli::Command& c) {
  params::FlagValues values;
  for (const char* name : {"id", "name", "role", "zone"}) params::PutFlag(values, c, name, params::Put::Always);
  params::PutFlag(values, c, "page", params::Put::IfChanged);
  // The flag is spelled with a hyphen but stored as "page_size", the key used in JSON input such
  // as {"page_size":10} and read back below. Without the rename, the flag's value would sit under
  // a key that nothing here reads.
  params::PutFlag(values, c, "page-size", params::Put::IfChanged, "page_size");
  auto merged = params::MergeCommandInput(c, values, 2, params::Wording::Chinese);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  project::ListQuery q;
  q.ID = NonEmptyText(*merged, "id");
  q.Name = NonEmptyText(*merged, "name");
  q.Role = NonEmptyText(*merged, "role");
  q.Zone = NonEmptyText(*merged, "zone");
  // The fallbacks 1 and 20 match the defaults published in RegisterProjectListSchema, so keep them
  // in step.
  q.Page = params::IntFromMerged(*merged, "page", 1);
  q.PageSize = params::IntFromMerged(*merged, "page_size", 20);
  return q;
}

// Picks the region for one listing without writing the choice to the config here. The caller must
// have checked ctx.config, since it is dereferenced at once.
tl::expected<ListZone, codes::Error> ResolveProjectListZone(Context& ctx, const std::string& zone_input) {
  config::Config& cfg = *ctx.config;
  auto regions = auth::EnsureAvailableRegions(&cfg, ctx.client.get());
  ListZone z;
  if (!zone_input.empty()) {
    // Input that matches no region is an error carrying the text the user typed; it does not fall
    // back to the current region, which would list projects from the wrong place.
    auto hit = auth::MatchRegionInput(zone_input, regions, cfg.Lang);
    if (!hit) {
      jsonv::Object details;
      details.set("zone", zone_input);
      return tl::unexpected(codes::Error(codes::New(41203, std::move(details))));
    }
    z.code = *hit;
  } else {
    z.code = cfg.CurrentZoneCode();
    if (z.code.empty()) return tl::unexpected(codes::Error(codes::New(41202)));
  }
  // The code goes into requests and the display name into the payload, so the two must not be
  // swapped.
  z.display = project::ZoneDisplayName(z.code, cfg.Lang);
  return z;
}

// Builds one row from a project record plus its looked-up extras. billing may be null.
jsonv::Value BuildProjectListItem(const project::ProjectRecord& r, int64_t failed, const project::BillingInfo* billing,
                                  const std::string& current_project, const std::string& lang) {
  jsonv::Object row = jsonv::Object::Record();
  row.set("project_id", r.Code);
  row.set("project_name", r.Name);
  row.set("region", r.Zone.empty() ? std::string() : project::ZoneDisplayName(r.Zone, lang));
  row.set("failed_task_count", static_cast<long long>(failed));
  row.set("billing_group", billing != nullptr ? billing->Name : std::string());
  // An unknown arrears state is reported as false, so false does not prove that the account is
  // paid up.
  row.set("is_arrears", project::BillingIsArrears(billing).value_or(false));
  // Without the empty test, a record with no code would be marked as current whenever no current
  // project is set, because two empty strings compare equal.
  row.set("current", !r.Code.empty() && r.Code == current_project);
  return row;
}

std::unique_ptr<cli::Command> NewProjectListCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "ls";
  c->short_help = "List available projects";
  c->long_help =
      "List projects accessible to the current user in the current or specified region.\n"
      "Supports fuzzy search by project code/name, role filter, region override, and pagination.\n"
      "Supports table, json, and ndjson output.\n\nExamples:\n  vorn project ls\n"
      "  vorn project ls --role leader --page-size 10\n  vorn project ls --zone ve --output json\n"
      "  vorn project ls --zone QOZ-Center --output ndjson\n  vorn project ls --schema --output json\n"
      "  vorn project ls --describe --output json";
  c->args = cli::ArbitraryArgs();
  auto& f = c->LocalFlags();
  f.String("id", "i", "", "Fuzzy filter by project code (contains match)");
  f.String("name", "n", "", "Fuzzy filter by project name (contains match)");
  f.String("role", "", "", "Filter by user role: leader, manager, analyst&visitor (or alias participant)");
  f.String("zone", "z", "", "Query region (defaults to current_region)");
  params::RegisterPaginationFlags(*c);
  // Replaces just the help text of the shared pagination flag. The limit itself is applied in
  // RunProjectList, so the number in this text has to follow kProjectListMaxPageSize.
  if (cli::Flag* ps = f.Lookup("page-size")) ps->usage = "Page size (max 100)";
  c->run = Bind([](Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> RunResult {
    // Handled before RunProjectList, so schema and describe requests are answered without its
    // login, config and client checks.
    if (HandleSchemaOrDescribe(cmd)) return {};
    return RunProjectList(ctx, cmd);
  });
  return c;
}

// This description is written by hand and not derived from the flags or the payload. A change to a
// flag, a default or an output key has to be repeated here.
void RegisterProjectListSchema() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "project ls";
  s.description = "List accessible projects in the current or specified region";
  s.parameters = {
      {"id", "string", false, "Fuzzy filter by project code (contains match)", {}, {}, "P2026"},
      {"role", "string", false, "Filter by role: leader, manager, analyst&visitor (or alias participant)",
       {"leader", "manager", "analyst&visitor", "participant"}, {}, ""},
      {"name", "string", false, "Fuzzy filter by project name (contains match)", {}, {}, "测试"},
      {"zone", "string", false, "Query region (defaults to current_region)", {}, {}, "QOZ-Center"},
      {"page", "integer", false, "Page number (default 1)", {}, jsonv::Value(1), ""},
      {"page-size", "integer", false, "Page size (default 20, max 100)", {}, jsonv::Value(20), ""},
  };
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
  schema::Register("project ls", std::move(s));
}

}  // namespace cmd
