/*
 * Holds the pieces that several workflow commands share, from reading input to drawing results.
 * Look-up inputs are gathered from flags and JSON into one query, and the run's configuration
 * supplies the viewer that goes with the project. For output, the functions build the schema of a
 * batch action, pick the records out of a listing and draw the outcome table. None of them keeps
 * state between calls, so they can be used in any order.
 */
#include "cmd/workflow/helpers.h"

#include <istream>
#include <limits>
#include <ostream>

#include "cmd/input.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/table.h"
#include "output/text_form.h"

namespace cmd {

FlagDef WdlOutputDef(Shown shown) {
  return {.name = "output", .shorthand = "o", .help = "Output file path", .shown = shown};
}

FlagDef WdlTaskIDDef() {
  return {.name = "task-id", .help = "Task ID", .shown = Shown::ParameterOnly, .required = true};
}

jsonv::Value WdlBatchOutputSchema(std::initializer_list<std::pair<const char*, const char*>> top,
                                  std::initializer_list<std::pair<const char*, const char*>> item) {
  jsonv::Value out = schema::TypeMap(top);
  out.as_object().set("items", jsonv::Array{schema::TypeMap(item)});
  out.as_object().set("summary", schema::TypeMap({{"success", "int"}, {"failed", "int"}}));
  return out;
}

tl::expected<WdlInfoQuery, codes::Error> ResolveWdlInfoParams(const cli::Command& c) {
  params::FlagValues values = jsonv::Object::Map();
  PutFlag(values, c, "name");
  PutFlag(values, c, "version");
  // A boolean has no empty value that could mean "not given", so this flag takes part in the merge
  // only when it was set on the command line.
  PutFlag(values, c, "public", Put::IfChanged);
  VORN_TRY_ASSIGN(const auto& merged, MergeInput(c, values));
  WdlInfoQuery q;
  if (const jsonv::Value* v = merged.find("name"); v != nullptr && v->is_string()) q.name = v->as_string();
  if (const jsonv::Value* v = merged.find("version"); v != nullptr && v->is_string()) q.version = v->as_string();
  if (const jsonv::Value* v = merged.find("public"); v != nullptr && v->is_bool()) q.is_public = v->as_bool();
  return q;
}

wdl::LookupScope WdlLookupScope(const Run& run, const std::string& project) {
  const config::Config& cfg = *run.ctx.config;
  return {.project = project, .viewer = {.current_user = cfg.CurrentUser, .zone = cfg.CurrentZoneCode()}};
}

std::string ReadWdlConfirmWord(std::istream& in) {
  auto blank = [](int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
  std::string word;
  int c = in.get();
  while (c != EOF && blank(c)) c = in.get();
  // For an input of "  yes please" this collects "yes" and stops at the blank.
  while (c != EOF && !blank(c) && c != '\r' && c != '\n') {
    word.push_back(static_cast<char>(c));
    c = in.get();
  }
  // Skipped when the line end has already been read, as ignore would then swallow the following
  // line too.
  if (c != EOF && c != '\n') in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return word;
}

const jsonv::Array* WdlListRecords(std::ostream& w, const jsonv::Value& payload) {
  if (!payload.is_object()) {
    w << output::DefaultText(payload) << "\n";
    return nullptr;
  }
  const jsonv::Value* records = payload.get("records");
  if (records == nullptr || !records->is_array() || records->as_array().empty()) {
    w << "暂无数据\n";
    return nullptr;
  }
  // The pointer leads into the payload, so it must not outlive it.
  return &records->as_array();
}

void RenderWdlBatchResultTable(std::ostream& w, const std::string& id_header,
                               const std::vector<WdlBatchResultRow>& items) {
  std::vector<output::Row> rows;
  size_t succeeded = 0;
  for (const auto& it : items) {
    const bool ok = it.Status == "success";
    // Counted from the same test that picks the label, so the total line matches the rows above
    // it.
    succeeded += ok ? 1 : 0;
    rows.push_back({it.ID, ok ? "Success" : "Failed", it.Message});
  }
  output::ListTableConfig cfg;
  cfg.Headers = {id_header, "Status", "Message"};
  output::RenderListTable(w, cfg, rows);
  w << "\nTotal: " << succeeded << " succeeded, " << items.size() - succeeded << " failed\n";
}

}  // namespace cmd
