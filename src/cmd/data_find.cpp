// `vorn data find`: binds the criteria flags and --json to the search in
// src/data/find.
#include <memory>

#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "data/find.h"
#include "data/path_list.h"
#include "params/command_input.h"
#include "schema/schema.h"

namespace {

constexpr const char* kFindLong =
    "Find files matching specified criteria: type, name, size, entity, etc.\n"
    "\n"
    "Examples:\n"
    "  vorn data find -n \"*.csv\"\n"
    "  vorn data find -t f -s +100M\n"
    "  vorn data find -e sample123 -a SNP001";

cmd::RunResult RunFindCommand(cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) {
  if (cmd::HandleSchemaOrDescribe(c)) return {};
  if (!ctx.client) return tl::unexpected(cmd::Fail(99999, "http client not available"));
  params::FlagValues values;
  for (const auto& key : data::FindCriteriaKeys()) values.set(key, c.GetString(key));
  auto merged = data::ResolveDataJSONParams(c, values);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));

  data::FindOptions o;
  o.criteria = data::FindCriteriaFromMerged(*merged);
  o.page = c.GetInt("page");
  o.page_size = c.GetInt("page-size");
  o.format = cmd::OutputFormat(c, ctx);
  return data::RunFind(ctx.config.get(), ctx.client.get(), o);
}

schema::Spec FindSpec() {
  schema::Spec s;
  s.command = "data find";
  s.description = "Find files by criteria";
  s.parameters = {
      {.name = "path", .type = "string", .description = "Search path"},
      {.name = "type", .type = "string", .description = "Type: f or d", .enum_values = {"f", "d"}},
      {.name = "name", .type = "string", .description = "Name filter"},
      {.name = "size", .type = "string", .description = "Size filter (e.g., +100M, -1G)"},
      {.name = "entity", .type = "string", .description = "Sample/entity ID"},
      {.name = "sample", .type = "string", .description = "Sample ID (sampleNum)"},
      {.name = "sn", .type = "string", .description = "SN ID"},
      {.name = "task", .type = "string", .description = "Task ID"},
      {.name = "workflow", .type = "string", .description = "Workflow (\"name\" or \"name version\")"},
      {.name = "user", .type = "string", .description = "Creator filter"},
      {.name = "time", .type = "string", .description = "Time range (start~end, ~end, or single day)"},
      {.name = "page", .type = "integer", .description = "Page number", .default_value = jsonv::Value(1)},
      {.name = "page-size",
       .type = "integer",
       .description = "Page size (default 20, max 200)",
       .default_value = jsonv::Value(20)},
  };
  jsonv::Object out;
  out.set("records", "array");
  out.set("total", "integer");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

}  // namespace

VORN_REGISTER_COMMANDS(data_find) {
  cli::Command& group = cmd::Group(root, "data", "Data file management");
  auto find = std::make_unique<cli::Command>();
  find->use = "find";
  find->short_help = "Find files by criteria";
  find->long_help = kFindLong;
  find->args = cli::ArbitraryArgs();  // positional words are accepted and ignored
  find->run = cmd::Bind(RunFindCommand);
  cli::Command* c = group.AddCommand(std::move(find));

  auto& f = c->LocalFlags();
  f.String("path", "p", "", "Search path (default: current directory)");
  f.String("type", "t", "", "Filter by type: f (file) or d (directory)");
  f.String("name", "n", "", "Filter by name (supports wildcards)");
  f.String("size", "s", "", "Filter by size (e.g., +100M, -1G)");
  f.String("entity", "e", "", "Filter by sample/entity ID");
  f.String("sample", "a", "", "Filter by sample ID (sampleNum)");
  f.String("sn", "N", "", "Filter by SN ID");
  f.String("task", "k", "", "Filter by task ID");
  f.String("workflow", "w", "", "Filter by workflow (\"name\" or \"name version\")");
  f.String("user", "u", "", "Filter by creator");
  f.String("time", "T", "", "Filter by time range (start~end, ~end, or single day)");
  params::RegisterPaginationFlags(*c);

  schema::Register("data find", FindSpec());
}
