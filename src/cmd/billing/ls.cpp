// vorn billing ls: the billing groups the signed-in user may charge projects to.
#include "client/client.h"
#include "cmd/commands.h"
#include "cmd/input.h"
#include "cmd/payload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "output/table.h"
#include "output/text_form.h"
#include "project/billing_groups.h"
#include "project/user_names.h"

namespace cmd {
namespace {

// The one source for both the parser's flags and the schema's parameters, so a flag added here
// shows up in both.
std::vector<FlagDef> Defs() {
  return {{.name = "name", .help = "Billing group name fuzzy search keyword", .example = "research"}};
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

// BuildCommand calls this once while it builds the command and registers the result under the
// command's path. The output fields listed here are the same four that the table renderer reads.
schema::Spec Spec() {
  schema::Spec s;
  s.version = "1.0";
  s.command = "billing ls";
  s.description = "List billing groups and status attributes that the current user has permission to access";
  s.parameters = Parameters(Defs());
  s.output_schema = schema::DataArrayOutputSchema({
      {"billing_group", {"string", "Billing group name"}},
      {"status", {"string", "Billing group status (normal=active/arrears=overdue)"}},
      {"creator", {"string", "Creator username"}},
      {"create_date", {"string", "Creation date (YYYY-MM-DD)"}},
  });
  s.examples = {{"Query billing group list", "vorn billing ls --output json"}};
  return s;
}

// Handed to Emit as the table form of the payload. The array check has to come first, because the
// code after it reads the payload as an array.
output::EmitResult RenderBillingListTable(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_array()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  if (payload.as_array().empty()) {
    w << "（无计费组数据）\n";
    return {};
  }
  std::vector<output::Row> rows;
  for (const auto& item : payload.as_array()) {
    // Column order is fixed by position: these four values line up with the four headers set
    // below.
    rows.push_back({TextOf(item, "billing_group"), TextOf(item, "status"), TextOf(item, "creator"),
                    TextOf(item, "create_date")});
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"Billing Group", "Status", "Creator", "Creation Date"};
  output::RenderListTable(w, cfg, rows);
  return {};
}

// Reads the keyword from the merged input, so a failed merge leaves early with kInvalidInput
// passed along as its code. The result is returned as its own string, since `name` points into
// `merged`, which ends with this function.
tl::expected<std::string, codes::Error> ResolveName(const cli::Command& c) {
  params::FlagValues values;
  PutFlag(values, c, "name", Put::Always);
  VORN_TRY_ASSIGN(auto merged, MergeInput(c, values, codes::kInvalidInput, params::Wording::English));
  const jsonv::Value* name = merged.find("name");
  return name != nullptr && name->is_string() ? name->as_string() : std::string();
}

// Schema requests never get here, as the shared Bind answers them first. Each VORN_TRY step
// returns its error at once, so the sign-in check and the keyword come before the first fetch.
RunResult Ls(const Run& run) {
  VORN_TRY(RequireAuth(run.ctx, codes::kBillingNotLoggedIn));
  VORN_TRY_ASSIGN(auto keyword, ResolveName(run.command));
  client::Client& platform = *run.ctx.client;
  VORN_TRY_ASSIGN(auto groups, project::FetchBillingGroupsByUser(platform));
  auto names = project::FetchUserMapping(platform, project::CreatorIDsToLookUp(groups));
  // The names are joined in before the filter runs, so the filter works on finished list items and
  // not on the raw groups.
  auto rows = project::FilterBillingByName(project::BuildBillingListItems(groups, names), keyword);

  jsonv::Array payload;
  jsonv::Array records;
  for (const auto& r : rows) {
    payload.push_back(project::BillingListItemValue(r));
    records.push_back(project::BillingListItemRecord(r));
  }
  // Taken from the filtered rows: 5 groups with 2 matches give a summary of 2, 2 and 0.
  const auto n = static_cast<int64_t>(rows.size());
  // The run's format and writer are not listed here because cmd::Emit puts them in front of these
  // options.
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithTable(RenderBillingListTable),
               output::WithRecords(jsonv::Value(std::move(records))), output::WithSummary(n, n, 0)});
}

}  // namespace

// The designators must keep the member order of CommandDef. Since schema_key is left empty, the
// registry key is the command's path: a group named "billing" and the first word of "ls" give
// "billing ls".
CommandDef BillingLs() {
  return {.use = "ls",
          .aliases = {"list"},
          .short_help = "List billing groups with permissions",
          .long_help = "List billing groups and their attributes that the current user has permission to access, "
                       "supports fuzzy search by name.\nUsed to select a billing account when creating a project "
                       "(vorn project create --billing-group).\n\nExamples:\n  vorn billing ls\n"
                       "  vorn billing ls --name research --output json",
          .args = cli::ArbitraryArgs(),
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
