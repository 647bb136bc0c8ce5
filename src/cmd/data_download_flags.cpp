/*
 * Describes the inputs of the download command twice, once as command-line flags and once as a
 * schema entry that also lists the output keys. The two lists are written separately, so a new or
 * renamed option has to be changed in both. Required inputs and allowed values are structured data
 * only in the schema; the flags mention them just in their help text.
 */
#include "cmd/data_download_flags.h"

namespace cmd {

void DataDownloadFlags(cli::FlagSet& f) {
  f.String("type", "T", "", "Download type: web, raysync, ossutil, tosutil, obsutil, aws, mount (required)");
  f.String("path", "p", "", "Source path(s); comma-separated for batch download (required)");
  f.String("target", "t", "", "Local target directory (optional; defaults differ by type)");
  f.String("download-mode", "m", "", "Raysync mode: client or command (default command; only for raysync)");
  // The alias is hidden from help and has no entry in the schema, so new callers are led to
  // --path.
  f.String("source", "s", "", "Alias for --path (legacy)").hidden = true;
}

schema::Spec DataDownloadSpec() {
  schema::Spec s;
  s.command = "data download";
  s.description = "Download files or folders from VORN Cloud (web, raysync, ossutil, tosutil, obsutil, aws, mount)";
  s.parameters = {
      {.name = "type",
       .type = "string",
       .required = true,
       .description = "Download type",
       .enum_values = {"web", "raysync", "ossutil", "tosutil", "obsutil", "aws", "mount"}},
      {.name = "path",
       .type = "string",
       .required = true,
       .description = "Source path(s); comma-separated for batch download"},
      {.name = "target", .type = "string", .description = "Local target directory (optional; defaults differ by type)"},
      {.name = "download-mode",
       .type = "string",
       .description = "Raysync mode: client or command (default command; only for raysync)",
       .enum_values = {"client", "command"}},
  };
  jsonv::Object out;  // a flat map of payload key to type name
  // These keys share the type string; the two that differ follow after the loop.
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
