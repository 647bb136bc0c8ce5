/*
 * Gives the catalog commands a common table frame, schema builder and emitter. A command passes
 * EmitCatalog its payload, its records and a table function; that function can call
 * RenderCatalogTable, which leaves the command just the mapping from an item to its rows.
 */
#include "cmd/project/catalog.h"

#include <ostream>

#include "output/text_form.h"

namespace cmd {

output::EmitResult RenderCatalogTable(std::ostream& w, const jsonv::Value& payload, bool null_is_empty,
                                      const char* empty_text, const output::ListTableConfig& cfg,
                                      const std::function<void(const jsonv::Value& item, std::vector<output::Row>& rows)>& rows_of) {
  // Null counts as empty only when `null_is_empty` is set; otherwise it is not an array and is
  // written as default text.
  const bool empty = (null_is_empty && payload.is_null()) || (payload.is_array() && payload.as_array().empty());
  if (!empty && !payload.is_array()) {
    w << output::DefaultText(payload) << "\n";
    return {};
  }
  if (empty) {
    w << empty_text << "\n";
    return {};
  }
  std::vector<output::Row> rows;
  // One item may add no row, one or several, so the row count need not match the item count.
  for (const auto& item : payload.as_array()) rows_of(item, rows);
  output::RenderListTable(w, cfg, rows);
  return {};
}

schema::Spec CatalogSpec(const char* key, const char* description,
                         std::vector<std::pair<const char*, const char*>> items) {
  schema::Spec s;
  s.command = key;
  s.description = description;
  jsonv::Object item_types = jsonv::Object::Map();
  for (const auto& [k, t] : items) item_types.set(k, t);
  jsonv::Object out = jsonv::Object::Map();
  out.set("type", "array");
  out.set("items", std::move(item_types));
  s.output_schema = jsonv::Value(std::move(out));
  return s;
}

RunResult EmitCatalog(const Run& run, jsonv::Value payload, jsonv::Value records, size_t n, output::TableFunc table) {
  // Used as both total and successes in the summary, with no failures.
  const auto count = static_cast<int64_t>(n);
  return Emit(run, payload,
              {output::WithExitCode(0), output::WithTable(std::move(table)), output::WithRecords(std::move(records)),
               output::WithSummary(count, count, 0)});
}

}  // namespace cmd
