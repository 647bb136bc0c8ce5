// `vorn data info`: binds --path and --json to the metadata view in
// src/data/info.
#include <memory>

#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "data/info.h"
#include "data/path_list.h"
#include "schema/schema.h"

namespace {

// The raw text holds both quoting styles on purpose: the Bash example wraps the JSON in single
// quotes, the PowerShell one prints backslashes before the inner quotes, so each needs its own
// level of C++ escaping.
constexpr const char* kInfoLong =
    "Show detailed metadata for a file or directory.\n\nExamples:\n  vorn data info -p "
    "/Files/datasets/sample.csv\n  vorn data info -p /Files/RawData\n\n  # JSON input (Linux/macOS Bash, zsh use "
    "single quotes)\n  vorn data info --json '{\"path\":\"/Files/datasets/sample.csv\"}' --output json\n\n  # Windows "
    "PowerShell 5 requires double quotes on the outside and escaped inner double quotes\n  vorn data info --json "
    "\"{\\\"path\\\":\\\"/Files/datasets/sample.csv\\\"}\" --output json\n\n  # Or pass via file (cross-shell "
    "universal)\n  vorn data info --json @params.json --output json";

// Reads its input from the merge of flag and --json, not from the flag itself, so that a path
// given either way reaches RunInfo through the same options.
cmd::RunResult RunInfoCommand(cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) {
  // Schema and describe requests end here with an empty result. The check stands ahead of the
  // client test so that they are answered even when ctx.client is null.
  if (cmd::HandleSchemaOrDescribe(c)) return {};
  if (!ctx.client) return tl::unexpected(cmd::Fail(99999, "http client not available"));
  params::FlagValues values;
  // The value is set even if --path was not typed; it then enters the merge as the registered
  // default, an empty string.
  values.set("path", c.GetString("path"));
  auto merged = data::ResolveDataJSONParams(c, values);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));

  data::InfoOptions o;
  // A path that is missing from the merged map, or is there but not a string, leaves o.path as
  // InfoOptions initialises it; a number such as 5 is not converted to text.
  if (const jsonv::Value* p = merged->find("path"); p && p->is_string()) o.path = p->as_string();
  o.format = cmd::OutputFormat(c, ctx);
  return data::RunInfo(ctx.config.get(), ctx.client.get(), o);
}

schema::Spec InfoSpec() {
  schema::Spec s;
  s.command = "data info";
  s.description = "Show file metadata";
  // `id` is documented for callers of the schema only; the command reads no id.
  s.parameters = {
      {.name = "path", .type = "string", .description = "File path"},
      {.name = "id", .type = "string", .description = "File ID"},
  };
  jsonv::Object out;  // a map, as the other data entries
  out.set("id", "string");
  out.set("name", "string");
  out.set("dataType", "integer");
  out.set("fileSize", "integer");
  out.set("createTime", "string");
  out.set("creator", "string");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

}  // namespace

VORN_REGISTER_COMMANDS(data_info) {
  cli::Command& group = cmd::Group(root, "data", "Data file management");
  auto info = std::make_unique<cli::Command>();
  info->use = "info";
  info->short_help = "Show file metadata";
  info->long_help = kInfoLong;
  info->args = cli::NoArgs();
  info->run = cmd::Bind(RunInfoCommand);
  // AddCommand takes ownership and `info` is null after the move, so the flag has to be added
  // through the returned pointer.
  cli::Command* c = group.AddCommand(std::move(info));
  c->LocalFlags().String("path", "p", "", "Path of the file to inspect");

  // The key repeats the `command` text set in InfoSpec; change the two together.
  schema::Register("data info", InfoSpec());
}
