/*
 * Holds the download options in one table, from which both the command line flags and the schema
 * parameters are made. An option changed in the table changes in both, while the output keys of
 * the schema are listed by hand.
 */
#include "cmd/data/download_flags.h"

#include "cmd/flag_def.h"

namespace cmd {

namespace {

// The type names repeat the list that Download checks against, and the two modes repeat its
// raysync check, so change them together.
std::vector<FlagDef> Defs() {
  return {
      {.name = "type",
       .shorthand = "T",
       .help = "Download type: web, raysync, ossutil, tosutil, obsutil, aws, mount (required)",
       .required = true,
       .description = "Download type",
       .enum_values = {"web", "raysync", "ossutil", "tosutil", "obsutil", "aws", "mount"}},
      {.name = "path",
       .shorthand = "p",
       .help = "Source path(s); comma-separated for batch download (required)",
       .required = true,
       .description = "Source path(s); comma-separated for batch download"},
      {.name = "target", .shorthand = "t", .help = "Local target directory (optional; defaults differ by type)"},
      {.name = "download-mode",
       .shorthand = "m",
       .help = "Raysync mode: client or command (default command; only for raysync)",
       .enum_values = {"client", "command"}},
      {.name = "source",
       .shorthand = "s",
       .help = "Alias for --path (legacy)",
       .hidden = true,
       .shown = Shown::FlagOnly},
  };
}

}  // namespace

void DataDownloadFlags(cli::FlagSet& f) { AddFlags(f, Defs()); }

schema::Spec DataDownloadSpec() {
  schema::Spec s;
  s.command = "data download";
  s.description = "Download files or folders from VORN Cloud (web, raysync, ossutil, tosutil, obsutil, aws, mount)";
  s.parameters = Parameters(Defs());
  jsonv::Object out;  // a flat map of payload key to type name
  // A key listed here need not be in each result: the raysync handler, for instance, sets task_id
  // only while no file is ready.
  for (const char* k : {"status", "type", "target", "command", "command_type", "execute_hint",
                        "operation_record_hint", "download_mode", "task_id"}) {
    out.set(k, "string");
  }
  out.set("total_count", "integer");
  out.set("failed_items", "array");
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

}  // namespace cmd
