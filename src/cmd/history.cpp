// vorn history: the group, `history ls` and `history get`.
#include "cmd/history.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cmd/command_util.h"
#include "cmd/registry.h"
#include "config/config.h"
#include "history/query.h"
#include "output/table.h"
#include "output/text_form.h"
#include "params/command_input.h"
#include "schema/schema.h"

namespace cmd {
namespace {

// Longest command text in the list table, where five columns share the line; the single-record
// view passes the wider limit below for its values.
constexpr int kCommandWidth = 50;
constexpr int kRecordValueWidth = 80;

const jsonv::Value* Field(const jsonv::Value& obj, std::string_view key) { return obj.get(key); }

// Missing keys and values of another type both give an empty string. IsRecord checks only that
// keys are present, so this is where a wrong type is absorbed.
std::string TextField(const jsonv::Value& obj, std::string_view key) {
  const jsonv::Value* v = Field(obj, key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Only integers count: a missing field, or a total stored as the text "12", reads as 0.
int64_t IntField(const jsonv::Value& obj, std::string_view key) {
  const jsonv::Value* v = Field(obj, key);
  return v != nullptr && v->is_int() ? v->as_int() : 0;
}

// Tests presence, not type, and leaves out summary and output_snippet because the record view
// treats those two as optional. The is_object test comes first and short-circuits the lookups.
bool IsRecord(const jsonv::Value& v) {
  return v.is_object() && Field(v, "request_id") != nullptr && Field(v, "command") != nullptr &&
         Field(v, "exit_code") != nullptr && Field(v, "executed_at") != nullptr && Field(v, "status") != nullptr;
}

// Decides whether the table can be drawn at all. One element that is not a record rejects the
// whole payload, while an empty array passes, so an empty history gets its own message instead of
// the raw fallback.
bool IsListPayload(const jsonv::Value& v) {
  if (!v.is_object()) return false;
  const jsonv::Value* records = Field(v, "records");
  if (records == nullptr || !records->is_array()) return false;
  for (const auto& r : records->as_array()) {
    if (!IsRecord(r)) return false;
  }
  return Field(v, "page") != nullptr && Field(v, "page_size") != nullptr && Field(v, "total") != nullptr;
}

void RenderRecordsTable(std::ostream& w, const jsonv::Array& records, int64_t page, int64_t page_size,
                        int64_t total) {
  // Returns before the footer, so a page beyond the last one prints this message and no page
  // count, even if total is above zero.
  if (records.empty()) {
    w << "No history records found.\n";
    return;
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"REQUEST_ID", "STATUS", "EXIT", "EXECUTED_AT", "COMMAND"};
  std::vector<output::Row> rows;
  rows.reserve(records.size());
  for (const auto& r : records) {
    // The cells must follow the order of cfg.Headers, since nothing but position ties a value to
    // its column.
    rows.push_back({TextField(r, "request_id"), TextField(r, "status"), std::to_string(IntField(r, "exit_code")),
                    TextField(r, "executed_at"), output::TruncateMiddle(TextField(r, "command"), kCommandWidth)});
  }
  output::RenderListTable(w, cfg, rows);
  // A zero page_size would divide by zero below, and IntField yields 0 for a field that is not an
  // integer, so both values are tested.
  if (total > 0 && page_size > 0) {
    // Rounds up so that a partly filled last page counts: 41 records at 20 a page give 60 / 20 = 3
    // pages, and 40 give 59 / 20 = 2.
    const int64_t pages = (total + page_size - 1) / page_size;
    w << "\nPage " << page << "/" << pages << ", Total " << total << "\n";
  }
}

jsonv::Value RecordOutputSchema() {
  jsonv::Object o = jsonv::Object::Map();
  for (const char* key : {"request_id", "command", "executed_at", "status", "summary", "output_snippet"}) {
    o.set(key, "string");
  }
  // Kept out of the loop because it is the one field whose type is not "string".
  o.set("exit_code", "integer");
  return o;
}

jsonv::Value ListOutputSchema() {
  jsonv::Array records;
  // The single element stands for the shape of every record; it is not a sample of the list's
  // length.
  records.push_back(RecordOutputSchema());
  jsonv::Object o = jsonv::Object::Map();
  o.set("records", std::move(records));
  o.set("page", "integer");
  o.set("page_size", "integer");
  o.set("total", "integer");
  return o;
}

// The parameters are written out again here, apart from the flags in NewListCommand, so a flag
// that is renamed, added or given another default must be changed in both. `limit` has no
// default_value: its flag default of 0 only means that it was not given.
void RegisterSchemas() {
  schema::Spec ls;
  ls.command = "history ls";
  ls.description = "List command execution history";
  ls.parameters = {
      {.name = "limit", .type = "integer", .description = "Number of most recent records (no pagination)"},
      {.name = "status", .type = "string", .description = "Filter by status", .enum_values = {"success", "failed"}},
      {.name = "since", .type = "string", .description = "Only records since this ISO8601 timestamp"},
      {.name = "page", .type = "integer", .description = "Page number (default 1)", .default_value = jsonv::Value(1)},
      {.name = "page-size",
       .type = "integer",
       .description = "Page size (default 20, max 200)",
       .default_value = jsonv::Value(20)},
  };
  ls.output_schema = ListOutputSchema();
  schema::Register("history ls", std::move(ls));

  schema::Spec get;
  get.command = "history get";
  get.description = "Get a single command history record by request_id";
  get.parameters = {{.name = "request_id",
                     .type = "string",
                     .required = true,
                     .description = "The request ID of the history record"}};
  get.output_schema = RecordOutputSchema();
  schema::Register("history get", std::move(get));
}

// Runs the query and prints it in the chosen format. A failed query returns before Emit, with the
// error converted, so no partial output appears.
RunResult RunHistoryList(const history::ListQuery& q, const std::string& format) {
  auto listed = history::RunList(config::HistoryDBPath(), q);
  if (!listed) return tl::unexpected(codes::Error(std::move(listed.error())));
  // The page figures come from the query's result, not from `q`, whose page and page_size may just
  // be flag defaults when --limit was used.
  return output::Emit(history::ListJSON(*listed),
                      {output::WithOutput(format), output::WithExitCode(0),
                       output::WithPagination(listed->meta_page, listed->meta_page_size, listed->meta_total),
                       output::WithTable(RenderHistoryTable)});
}

// Works like the list, but without pagination and with the renderer for a single record.
RunResult RunHistoryGet(const std::string& request_id, const std::string& format) {
  auto rec = history::RunGet(config::HistoryDBPath(), request_id);
  if (!rec) return tl::unexpected(codes::Error(std::move(rec.error())));
  return output::Emit(history::RecordJSON(*rec),
                      {output::WithOutput(format), output::WithExitCode(0), output::WithTable(RenderHistoryRecordTable)});
}

std::unique_ptr<cli::Command> NewListCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "ls";
  c->aliases = {"list"};
  c->short_help = "List command execution history";
  c->long_help =
      "List recent command execution history from the local SQLite database.\n\n"
      "Use --limit N for the most recent N records (no pagination).\n"
      "Use --page and --page-size for paginated queries.\n"
      "--limit and --page/--page-size are mutually exclusive.\n\n"
      "Examples:\n"
      "  vorn history ls --limit 20\n"
      "  vorn history ls --page 1 --page-size 10\n"
      "  vorn history ls --output json";
  c->LocalFlags().Int("limit", "", 0, "Number of most recent records to return (no pagination)");
  c->LocalFlags().String("status", "", "", "Filter by status: success|failed");
  c->LocalFlags().String("since", "", "", "Only records since this ISO8601 timestamp");
  params::RegisterPaginationFlags(*c);
  // Copies the flags into a query without judging them. The help calls --limit and the page flags
  // mutually exclusive, but nothing here compares them.
  c->run = Bind([](Context& ctx, cli::Command& self, const std::vector<std::string>&) -> RunResult {
    if (HandleSchemaOrDescribe(self)) return {};
    history::ListQuery q;
    q.limit = self.GetInt("limit");
    // The _set marks tell a typed flag from a default: `--page 1` and no --page both give page 1,
    // and only page_set differs.
    q.limit_set = self.Changed("limit");
    q.page = self.GetInt("page");
    q.page_set = self.Changed("page");
    q.page_size = self.GetInt("page-size");
    q.page_size_set = self.Changed("page-size");
    q.status = self.GetString("status");
    q.since = self.GetString("since");
    return RunHistoryList(q, OutputFormat(self, ctx));
  });
  return c;
}

std::unique_ptr<cli::Command> NewGetCommand() {
  auto c = std::make_unique<cli::Command>();
  c->use = "get <request_id>";
  c->short_help = "Get a single command history record";
  c->long_help =
      "Retrieve a single command execution history record by its request_id.\n\n"
      "Examples:\n"
      "  vorn history get req_01HV7Z9K8R4Q2M6X9T3N8P5A7B\n"
      "  vorn history get req_01HV7Z9K8R4Q2M6X9T3N8P5A7B --output json";
  // The lambda below reads args.at(0), which throws when there is no argument, so this check and
  // the early return for schema requests must both stay ahead of it.
  c->args = SchemaAwareExactArgs(1);
  c->run = Bind([](Context& ctx, cli::Command& self, const std::vector<std::string>& args) -> RunResult {
    if (HandleSchemaOrDescribe(self)) return {};
    return RunHistoryGet(args.at(0), OutputFormat(self, ctx));
  });
  return c;
}

}  // namespace

// Emit calls this for table output. Data that is not a full list payload is printed as default
// text instead of failing.
output::EmitResult RenderHistoryTable(std::ostream& w, const jsonv::Value& data) {
  if (!IsListPayload(data)) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  // The pointer from Field is used without a null test because IsListPayload has already found
  // `records` to be an array.
  RenderRecordsTable(w, Field(data, "records")->as_array(), IntField(data, "page"), IntField(data, "page_size"),
                     IntField(data, "total"));
  return {};
}

// Follows the same pattern for one record: data lacking a required key is printed as default text.
output::EmitResult RenderHistoryRecordTable(std::ostream& w, const jsonv::Value& data) {
  if (!IsRecord(data)) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  output::KVPairs pairs = {
      {"Request ID", TextField(data, "request_id")},
      {"Command", TextField(data, "command")},
      {"Exit Code", std::to_string(IntField(data, "exit_code"))},
      {"Executed At", TextField(data, "executed_at")},
      {"Status", TextField(data, "status")},
  };
  // The two optional rows disappear when their field is absent, empty or not a string, since
  // TextField returns an empty string in all three cases.
  if (std::string s = TextField(data, "summary"); !s.empty()) pairs.emplace_back("Summary", s);
  if (std::string s = TextField(data, "output_snippet"); !s.empty()) pairs.emplace_back("Output Snippet", s);
  output::RenderKVTableNoHeader(w, pairs, kRecordValueWidth);
  return {};
}

}  // namespace cmd

// Adds the commands to the tree and their schemas to the registry in separate steps; a new
// subcommand needs both.
VORN_REGISTER_COMMANDS(history) {
  cli::Command& group = cmd::Group(root, "history", "Command execution history");
  group.long_help = "View and manage local command execution history stored in ~/.cache/vorn/history.db.";
  group.AddCommand(cmd::NewListCommand());
  group.AddCommand(cmd::NewGetCommand());
  cmd::RegisterSchemas();
}
