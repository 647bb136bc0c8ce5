// `vorn data rm`: binds the positional argument to the deletion in src/data.
#include <memory>

#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "data/rm.h"
#include "schema/schema.h"

namespace {

constexpr const char* kRmLong =
    "Delete files or directories from VORN Cloud. Supports batch deletion\n"
    "(comma-separated paths). In table mode an interactive confirmation prompt is\n"
    "shown; in json/ndjson mode deletion proceeds directly.\n\n"
    "Examples:\n"
    "  vorn data rm /Files/datasets/old-data.csv\n"
    "  vorn data rm /Files/a.txt,/Files/b.txt\n"
    "  vorn data rm /Files/old-dir --output json";

// Describes two parameters, although the command line has a single positional argument: RunRm
// receives that one string whether it holds a path or an ID.
schema::Spec RmSpec() {
  schema::Spec s;
  s.command = "data rm";
  s.description = "Delete a file or directory";
  s.parameters = {
      {.name = "path", .type = "string", .description = "Path or ID to delete"},
      {.name = "id", .type = "string", .description = "ID to delete"},
  };
  jsonv::Object out;
  out.set("status", "string");
  out.set("message", "string");
  out.set("id", "string");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

}  // namespace

VORN_REGISTER_COMMANDS(data_rm) {
  cli::Command& group = cmd::Group(root, "data", "Data file management");
  auto rm = std::make_unique<cli::Command>();
  rm->use = "rm <path>";
  rm->short_help = "Delete files or directories";
  rm->long_help = kRmLong;
  rm->args = cmd::SchemaAwareExactArgs(1);
  // A schema request is answered before the argument is looked at, so it works without a path.
  // Otherwise the argument goes on whole: `/Files/a.txt,/Files/b.txt` arrives in o.argument as one
  // string, and splitting it is not done here.
  rm->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>& args) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    data::RmOptions o;
    // front() on an empty vector is undefined behaviour, hence the test; with no argument the
    // option is an empty string.
    o.argument = args.empty() ? std::string() : args.front();
    o.format = cmd::OutputFormat(c, ctx);
    return data::RunRm(ctx.config.get(), ctx.client.get(), o);
  });
  group.AddCommand(std::move(rm));
  // The key must stay equal to the `command` text in RmSpec.
  schema::Register("data rm", RmSpec());
}
