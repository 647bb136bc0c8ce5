// The table renderers of the history commands and the output schema of one
// record.
#include <ostream>
#include <string>
#include <vector>

#include "cmd/history/tables.h"
#include "cmd/payload.h"
#include "output/table.h"
#include "output/text_form.h"

namespace cmd {
namespace {

// This limit applies to the COMMAND column of the list table; the single-record table passes
// kRecordValueWidth instead and does not shorten the command through TruncateMiddle.
constexpr int kCommandWidth = 50;
constexpr int kRecordValueWidth = 80;

const jsonv::Value* Field(const jsonv::Value& obj, std::string_view key) { return obj.get(key); }

// A missing key and a value that is not an integer both give 0, so callers cannot tell either case
// from a real 0.
int64_t IntField(const jsonv::Value& obj, std::string_view key) {
  const jsonv::Value* v = Field(obj, key);
  return v != nullptr && v->is_int() ? v->as_int() : 0;
}

// Tests only that the keys are present, not their types. The keys summary and output_snippet are
// left out because a record may lack them.
bool IsRecord(const jsonv::Value& v) {
  return v.is_object() && Field(v, "request_id") != nullptr && Field(v, "command") != nullptr &&
         Field(v, "exit_code") != nullptr && Field(v, "executed_at") != nullptr && Field(v, "status") != nullptr;
}

// An empty records array passes, which lets the list renderer print its own message for it. One
// element that is not a record rejects the whole payload.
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
  if (records.empty()) {
    w << "No history records found.\n";
    return;
  }
  output::ListTableConfig cfg;
  cfg.Headers = {"REQUEST_ID", "STATUS", "EXIT", "EXECUTED_AT", "COMMAND"};
  std::vector<output::Row> rows;
  rows.reserve(records.size());
  for (const auto& r : records) {
    rows.push_back({TextOf(r, "request_id"), TextOf(r, "status"), std::to_string(IntField(r, "exit_code")),
                    TextOf(r, "executed_at"), output::TruncateMiddle(TextOf(r, "command"), kCommandWidth)});
  }
  output::RenderListTable(w, cfg, rows);
  // Besides hiding the line when there is nothing to page, the page_size test keeps the division
  // below from dividing by zero.
  if (total > 0 && page_size > 0) {
    // Rounds up without floating point: total 41 with page_size 20 gives 60 / 20 = 3 pages, while
    // total 40 gives 59 / 20 = 2.
    const int64_t pages = (total + page_size - 1) / page_size;
    w << "\nPage " << page << "/" << pages << ", Total " << total << "\n";
  }
}

}  // namespace

jsonv::Value RecordOutputSchema() {
  jsonv::Object o = jsonv::Object::Map();
  for (const char* key : {"request_id", "command", "executed_at", "status", "summary", "output_snippet"}) {
    o.set(key, "string");
  }
  o.set("exit_code", "integer");
  return o;
}

output::EmitResult RenderHistoryTable(std::ostream& w, const jsonv::Value& data) {
  // This check has to come first, because the call below dereferences the records field without a
  // null test.
  if (!IsListPayload(data)) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  RenderRecordsTable(w, Field(data, "records")->as_array(), IntField(data, "page"), IntField(data, "page_size"),
                     IntField(data, "total"));
  return {};
}

output::EmitResult RenderHistoryRecordTable(std::ostream& w, const jsonv::Value& data) {
  if (!IsRecord(data)) {
    w << output::DefaultText(data) << "\n";
    return {};
  }
  output::KVPairs pairs = {
      {"Request ID", TextOf(data, "request_id")},
      {"Command", TextOf(data, "command")},
      {"Exit Code", std::to_string(IntField(data, "exit_code"))},
      {"Executed At", TextOf(data, "executed_at")},
      {"Status", TextOf(data, "status")},
  };
  // The two optional fields get a row only when they have text, so they come last and the fixed
  // rows keep their places.
  if (std::string s = TextOf(data, "summary"); !s.empty()) pairs.emplace_back("Summary", s);
  if (std::string s = TextOf(data, "output_snippet"); !s.empty()) pairs.emplace_back("Output Snippet", s);
  output::RenderKVTableNoHeader(w, pairs, kRecordValueWidth);
  return {};
}

}  // namespace cmd
