// vorn data ls: the listing of remote paths (src/data/ls).
#include "cmd/commands.h"
#include "cmd/input.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/ls.h"
#include "data/path_list.h"

namespace cmd {
namespace {

constexpr const char* kLong =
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

// path is a repeatable flag on the command line, yet its schema type is given as a plain string,
// because a single string, with commas if need be, is accepted as well.
std::vector<FlagDef> Defs() {
  return WithPagingDefs({
      {.name = "path",
       .shorthand = "p",
       .kind = FlagKind::StringArray,
       .help = "Path to list (repeatable; alternative to positional [path])",
       .type = "string",
       .description = "Path to list (positional [path], repeatable -p/--path, or comma-separated); a file "
                      "path lists the file itself"},
      {.name = "long",
       .shorthand = "l",
       .kind = FlagKind::Bool,
       .help = "Show detailed listing (size, time, creator)",
       .description = "Show detailed listing"},
      {.name = "time",
       .shorthand = "t",
       .kind = FlagKind::Bool,
       .help = "Sort by time (newest first)",
       .description = "Sort by time"},
      {.name = "size",
       .shorthand = "s",
       .kind = FlagKind::Bool,
       .help = "Sort by size (largest first)",
       .description = "Sort by size"},
  });
}

void Flags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec Spec() {
  return {.command = "data ls",
          .description = "List files and directories",
          .parameters = Parameters(Defs()),
          .output_schema = schema::TypeMap({{"records", "array"}, {"total", "integer"}})};
}

// Picks one source for the paths, merges it with the JSON input and lets data::PathsFromMerged
// turn the outcome into a list for data::RunLs.
RunResult Ls(const Run& run) {
  const cli::Command& c = run.command;
  // The two sort orders exclude each other. Testing this first means a conflicting call fails
  // before input is merged or a request is made.
  if (c.GetBool("time") && c.GetBool("size")) return tl::unexpected(codes::Error(codes::New(codes::kListSortConflict)));

  // With no path given, the key is still set, to an empty string, and goes into the merge that
  // way.
  jsonv::Value path_value("");
  // A positional path wins over -p: "ls a -p b" passes on just "a". An empty positional, as a
  // shell gives for an unset quoted variable, falls through to the flag values.
  if (!run.args.empty() && !run.args.front().empty()) {
    path_value = run.args.front();
  } else {
    std::vector<std::string> given;
    for (const auto& p : c.GetStringArray("path")) {
      // Empty values are dropped before counting, so -p "" -p /Files/a counts as one path and not
      // as a list of two.
      if (!p.empty()) given.push_back(p);
    }
    // One path stays a plain string and several become a list: -p /Files/a gives "/Files/a", while
    // -p /Files/a -p /Files/b gives a list of two. With none left, path_value keeps its empty
    // string.
    if (given.size() == 1) path_value = given.front();
    if (given.size() > 1) path_value = params::TextList(given);
  }
  params::FlagValues values;
  values.set("path", path_value);
  VORN_TRY_ASSIGN(auto merged, MergeInput(c, values));

  data::LsOptions o;
  // Read from merged and not from path_value, so paths from --json are seen and the string and
  // list forms are resolved in one place.
  o.paths = data::PathsFromMerged(merged);
  o.long_form = c.GetBool("long");
  o.by_size = c.GetBool("size");
  o.page = c.GetInt("page");
  o.page_size = c.GetInt("page-size");
  return Emit(run, data::RunLs(run.ctx.config.get(), *run.ctx.client, o));
}

}  // namespace

// At most one positional word is accepted, which is why Ls looks at no argument but the first;
// more paths need -p or commas.
CommandDef DataLs() {
  return {.use = "ls [path]",
          .short_help = "List files and directories",
          .long_help = kLong,
          .args = cli::MaximumNArgs(1),
          .flags = Flags,
          .schema = Spec,
          .run = Ls};
}

}  // namespace cmd
