// vorn billing ls: the billing groups the signed-in user may charge projects to.
#include "client/client.h"
#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/command_input.h"
#include "project/billing_groups.h"
#include "project/user_names.h"
#include "schema/schema.h"

namespace cmd {

namespace {

// A member that is absent or not a string reads as an empty string, so an incomplete item gives a
// blank cell instead of an error or a dropped row.
std::string TextMember(const jsonv::Value& m, std::string_view key) {
  const jsonv::Value* v = m.get(key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Three shapes are told apart: a payload that is not an array is written as its default text, an
// empty array as a one-line notice without headers, and anything else as the table.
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
    // The cells must stay in the order of cfg.Headers below; nothing else ties a value to its
    // column.
    rows.push_back({TextMember(item, "billing_group"), TextMember(item, "status"), TextMember(item, "creator"),
                    TextMember(item, "create_date")});
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"Billing Group", "Status", "Creator", "Creation Date"};
  output::RenderListTable(w, cfg, rows);
  return {};
}

// Works out the search keyword from the merged command input rather than from the flag alone. A
// merge failure is returned as the error, while a missing or non-string name becomes an empty
// keyword.
tl::expected<std::string, codes::Error> ResolveBillingListName(const cli::Command& c) {
  params::FlagValues values;
  params::PutFlag(values, c, "name", params::Put::Always);
  auto merged = params::MergeCommandInput(c, values, 2, params::Wording::English);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));
  const jsonv::Value* name = merged->find("name");
  return name != nullptr && name->is_string() ? name->as_string() : std::string();
}

// Checks run from cheapest to dearest: sign-in, client, then keyword, so bad input is reported
// before the billing groups are fetched. The first failure ends the run with its own error.
RunResult RunBillingList(Context& ctx, const cli::Command& c) {
  if (auto a = RequireAuth(&ctx, 82002); !a) return tl::unexpected(a.error());
  if (!ctx.client) return tl::unexpected(Fail(82001, "http client not available in context"));
  auto keyword = ResolveBillingListName(c);
  if (!keyword) return tl::unexpected(keyword.error());
  auto groups = project::FetchBillingGroupsByUser(ctx.client.get());
  if (!groups) return tl::unexpected(codes::Error(groups.error()));
  // The lookup needs the fetched groups, since the creator IDs come from them. It covers the
  // creators of all the groups, including those the name filter drops afterwards.
  auto names = project::FetchUserMapping(ctx.client.get(), project::CreatorIDsToLookUp(*groups));
  auto rows = project::FilterBillingByName(project::BuildBillingListItems(*groups, names), *keyword);

  // Both arrays are filled in one pass, so payload[i] and records[i] describe the same row in two
  // forms.
  jsonv::Array payload;
  jsonv::Array records;
  for (const auto& r : rows) {
    payload.push_back(project::BillingListItemValue(r));
    records.push_back(project::BillingListItemRecord(r));
  }
  // Counted after filtering: if 12 groups are fetched and 3 match the keyword, the summary gets 3,
  // 3 and 0.
  const auto n = static_cast<int64_t>(rows.size());
  return output::Emit(jsonv::Value(std::move(payload)),
                      {output::WithOutput(OutputFormat(c, ctx)), output::WithExitCode(0),
                       output::WithTable(RenderBillingListTable), output::WithRecords(jsonv::Value(std::move(records))),
                       output::WithSummary(n, n, 0)});
}

}  // namespace

}  // namespace cmd

// Builds the command completely before moving it into the group, because `c` is empty after
// AddCommand. The schema entry is registered separately at the end.
VORN_REGISTER_COMMANDS(billing) {
  auto c = std::make_unique<cli::Command>();
  c->use = "ls";
  c->aliases = {"list"};
  c->short_help = "List billing groups with permissions";
  c->long_help =
      "List billing groups and their attributes that the current user has permission to access, supports fuzzy "
      "search by name.\nUsed to select a billing account when creating a project (vorn project create "
      "--billing-group).\n\nExamples:\n  vorn billing ls\n  vorn billing ls --name research --output json";
  c->args = cli::ArbitraryArgs();
  c->LocalFlags().String("name", "", "", "Billing group name fuzzy search keyword");
  // The schema request is answered before RunBillingList, so --schema and --describe need neither
  // a sign-in nor a client.
  c->run = cmd::Bind([](cmd::Context& ctx, cli::Command& cmd, const std::vector<std::string>&) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(cmd, "billing ls")) return {};
    return cmd::RunBillingList(ctx, cmd);
  });
  cli::Command& group = cmd::Group(root, "billing", "Billing group management");
  group.long_help = "Manage VORN Cloud billing groups: list groups available to the current user.";
  group.AddCommand(std::move(c));

  schema::Spec s;
  s.version = "1.0";
  s.command = "billing ls";
  s.description = "List billing groups and status attributes that the current user has permission to access";
  s.parameters = {{"name", "string", false, "Billing group name fuzzy search keyword", {}, {}, "research"}};
  s.output_schema = schema::DataArrayOutputSchema({
      {"billing_group", {"string", "Billing group name"}},
      {"status", {"string", "Billing group status (normal=active/arrears=overdue)"}},
      {"creator", {"string", "Creator username"}},
      {"create_date", {"string", "Creation date (YYYY-MM-DD)"}},
  });
  s.examples = {{"Query billing group list", "vorn billing ls --output json"}};
  // This key must match the one passed to HandleSchemaOrDescribe in the run function; otherwise a
  // schema request finds no entry and ends the process.
  schema::Register("billing ls", std::move(s));
}
