// vorn history get <request_id>: one run from the local history database.
#include "cmd/commands.h"
#include "cmd/history/tables.h"
#include "codes/try.h"
#include "config/config.h"
#include "history/query.h"

namespace cmd {
namespace {

// Shares RecordOutputSchema with the list command, which nests the same shape under `records`.
schema::Spec Spec() {
  schema::Spec s;
  s.command = "history get";
  s.description = "Get a single command history record by request_id";
  s.parameters = {{.name = "request_id",
                   .type = "string",
                   .required = true,
                   .description = "The request ID of the history record"}};
  s.output_schema = RecordOutputSchema();
  return s;
}

// Reads run.args.at(0), which throws on an empty list, so it relies on the one-argument rule set
// in HistoryGet.
RunResult Get(const Run& run) {
  // A failed lookup leaves the function here, so the lines below can use `rec` directly as the
  // record.
  VORN_TRY_ASSIGN(auto rec, history::RunGet(config::HistoryDBPath(), run.args.at(0)));
  return Emit(run, history::RecordJSON(rec), {output::WithExitCode(0), output::WithTable(RenderHistoryRecordTable)});
}

}  // namespace

// Ties the functions above to the command. Designated initialisers must follow the declaration
// order of CommandDef's members, so new ones cannot go just anywhere.
CommandDef HistoryGet() {
  return {.use = "get <request_id>",
          .short_help = "Get a single command history record",
          .long_help = "Retrieve a single command execution history record by its request_id.\n\n"
                       "Examples:\n"
                       "  vorn history get req_01HV7Z9K8R4Q2M6X9T3N8P5A7B\n"
                       "  vorn history get req_01HV7Z9K8R4Q2M6X9T3N8P5A7B --output json",
          .args = SchemaAwareExactArgs(1),
          .schema = Spec,
          .run = Get};
}

}  // namespace cmd
