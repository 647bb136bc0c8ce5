// The `data` group and its browsing commands ls, cd and pwd. The listing and
// directory logic lives in src/data; this file binds flags to it.
#include <memory>

#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "data/ls.h"
#include "data/path_list.h"
#include "params/command_input.h"
#include "schema/schema.h"

namespace {

// Binds the ls, cd and pwd commands of the data group to the functions in the data namespace.
// Registration builds each command, gives it to the group, adds the flags of ls and then registers
// one schema entry per command. At run time a handler first answers a schema or describe request,
// then turns flags and arguments into options and passes them on with the config, plus the HTTP
// client for ls and cd. ls does the most work here, because its path can come from an argument,
// from repeated flags or from merged input.
constexpr const char* kDataLong =
    "Manage the data files of the current project on the VORN Cloud platform.\n\n"
    "Subcommands: ls, find, info, cd, pwd, rm, upload, download, copy, move, push";

constexpr const char* kLsLong =
    "List files and directories in the specified path (or current directory).\n"
    "\n"
    "A path may be supplied positionally (e.g. \"vorn data ls datasets\") or via\n"
    "-p/--path. A bare or relative name is resolved under the current data directory\n"
    "(data_cwd); an absolute path (leading \"/\") is used verbatim. With no path the\n"
    "current data_cwd itself is listed. If the path points to a file, that file's\n"
    "info is shown (like \"ls <file>\" on Linux), not its (non-existent) children.\n"
    "\n"
    "Examples:\n"
    "  vorn data ls\n"
    "  vorn data ls /Files/datasets\n"
    "  vorn data ls datasets\n"
    "  vorn data ls -p /Files/datasets\n"
    "  vorn data ls -p /Files/a -p /Files/b\n"
    "  vorn data ls /Files/datasets/run1/output.csv\n"
    "  vorn data ls -l\n"
    "  vorn data ls -t\n"
    "  vorn data ls -s";

constexpr const char* kCdLong =
    "Change the current data directory (data_cwd) in the local config.\n"
    "The path may be absolute (e.g. /Files/...) or relative to the current data\n"
    "directory (bare names, \"..\", \".\"). The target must be an existing directory.\n\n"
    "Examples:\n  vorn data cd /Files/datasets\n  vorn data cd ..\n  vorn data cd ../sibling";

constexpr const char* kPwdLong =
    "Display the current data directory (data_cwd).\n\nExamples:\n  vorn data pwd\n  vorn data pwd --output json";

// Settles on one path value, merges it with the command's other input and passes the outcome to
// data::RunLs. A schema or describe request is answered before the client check, so it needs no
// client. Asking for both sort orders is refused with error 10304 before a path is looked at.
cmd::RunResult RunLsCommand(cmd::Context& ctx, cli::Command& c, const std::vector<std::string>& args) {
  if (cmd::HandleSchemaOrDescribe(c)) return {};
  if (!ctx.client) return tl::unexpected(cmd::Fail(99999, "http client not available"));
  if (c.GetBool("time") && c.GetBool("size")) return tl::unexpected(codes::Error(codes::New(10304)));

  jsonv::Value path_value("");
  // A non-empty positional path wins outright: for "ls a -p b" the flag is not read and the value
  // is "a". An empty argument counts as none and falls through to the flags.
  if (!args.empty() && !args.front().empty()) {
    path_value = args.front();
  } else {
    std::vector<std::string> given;
    for (const auto& p : c.GetStringArray("path")) {
      // Empty flag values are dropped before counting, so -p "" -p /Files/a leaves one entry and
      // is treated as a single path.
      if (!p.empty()) given.push_back(p);
    }
    // One path stays plain text, while two or more become a text list. With none left the value
    // remains the empty string it started as.
    if (given.size() == 1) path_value = given.front();
    if (given.size() > 1) path_value = params::TextList(given);
  }
  params::FlagValues values;
  values.set("path", path_value);
  // The merge may fail, and its error is returned as the command's own. Only the path goes through
  // it; the remaining options are read straight from the flags.
  auto merged = data::ResolveDataJSONParams(c, values);
  if (!merged) return tl::unexpected(codes::Error(merged.error()));

  data::LsOptions o;
  // Read from the merged map and not from path_value, so that whatever the merge decided is what
  // gets listed.
  o.paths = data::PathsFromMerged(*merged);
  o.long_form = c.GetBool("long");
  o.by_size = c.GetBool("size");
  o.page = c.GetInt("page");
  o.page_size = c.GetInt("page-size");
  o.format = cmd::OutputFormat(c, ctx);
  return data::RunLs(ctx.config.get(), ctx.client.get(), o);
}

// Describes ls for the schema registry. The flags are declared separately during registration, so
// a flag that is renamed or given another default must be changed here too.
schema::Spec LsSpec() {
  schema::Spec s;
  s.command = "data ls";
  s.description = "List files and directories";
  s.parameters = {
      {.name = "path",
       .type = "string",
       .description = "Path to list (positional [path], repeatable -p/--path, or comma-separated); a file path "
                      "lists the file itself"},
      {.name = "long", .type = "boolean", .description = "Show detailed listing"},
      {.name = "time", .type = "boolean", .description = "Sort by time"},
      {.name = "size", .type = "boolean", .description = "Sort by size"},
      {.name = "page", .type = "integer", .description = "Page number", .default_value = jsonv::Value(1)},
      {.name = "page-size",
       .type = "integer",
       .description = "Page size (default 20, max 200)",
       .default_value = jsonv::Value(20)},
  };
  // Maps each output key to the name of its type: "array" and "integer" are type names here, not
  // sample values.
  jsonv::Object out;
  out.set("records", "array");
  out.set("total", "integer");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

schema::Spec CdSpec() {
  schema::Spec s;
  s.command = "data cd";
  s.description = "Change the current data directory";
  s.parameters = {{.name = "path", .type = "string", .required = true, .description = "Target directory path"}};
  jsonv::Object out;
  out.set("status", "string");
  out.set("message", "string");
  out.set("cwd", "string");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

schema::Spec PwdSpec() {
  schema::Spec s;
  s.command = "data pwd";
  s.description = "Print the current data directory";
  jsonv::Object out;
  out.set("cwd", "string");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

}  // namespace

// Runs the group's registration. Each command is built in a unique_ptr and moved into the group,
// which makes the group its owner; a command must therefore not be touched through its old pointer
// after AddCommand.
VORN_REGISTER_COMMANDS(data) {
  cli::Command& group = cmd::Group(root, "data", "Data file management");
  group.long_help = kDataLong;

  auto ls = std::make_unique<cli::Command>();
  ls->use = "ls [path]";
  ls->short_help = "List files and directories";
  ls->long_help = kLsLong;
  ls->args = cli::MaximumNArgs(1);
  ls->run = cmd::Bind(RunLsCommand);
  // The local pointer is empty after the move, so the returned raw pointer is kept to add the
  // flags further down.
  cli::Command* ls_cmd = group.AddCommand(std::move(ls));

  auto cd = std::make_unique<cli::Command>();
  cd->use = "cd <path>";
  cd->short_help = "Change the current data directory";
  cd->long_help = kCdLong;
  cd->args = cmd::SchemaAwareExactArgs(1);
  cd->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>& args) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    data::CdOptions o;
    // Calling front() on an empty vector is undefined, so a missing argument becomes an empty
    // target for RunCd to judge.
    o.target = args.empty() ? std::string() : args.front();
    o.format = cmd::OutputFormat(c, ctx);
    return data::RunCd(ctx.config.get(), ctx.client.get(), o);
  });
  group.AddCommand(std::move(cd));

  auto pwd = std::make_unique<cli::Command>();
  pwd->use = "pwd";
  pwd->short_help = "Print the current data directory";
  pwd->long_help = kPwdLong;
  pwd->args = cli::NoArgs();
  // The argument vector is unnamed because pwd takes none. Only the config is passed on, so this
  // command works without an HTTP client.
  pwd->run = cmd::Bind([](cmd::Context& ctx, cli::Command& c, const std::vector<std::string>&) -> cmd::RunResult {
    if (cmd::HandleSchemaOrDescribe(c)) return {};
    return data::RunPwd(ctx.config.get(), cmd::OutputFormat(c, ctx));
  });
  group.AddCommand(std::move(pwd));

  auto& f = ls_cmd->LocalFlags();
  // Repeatable, so every -p adds an entry to the array that RunLsCommand reads. The default is an
  // empty list, which ends up there as an empty path.
  f.StringArray("path", "p", {}, "Path to list (repeatable; alternative to positional [path])");
  f.Bool("long", "l", false, "Show detailed listing (size, time, creator)");
  f.Bool("time", "t", false, "Sort by time (newest first)");
  f.Bool("size", "s", false, "Sort by size (largest first)");
  params::RegisterPaginationFlags(*ls_cmd);

  // The names used as keys match the command field of each spec; keep the two equal when renaming
  // a command.
  schema::Register("data ls", LsSpec());
  schema::Register("data cd", CdSpec());
  schema::Register("data pwd", PwdSpec());
}
