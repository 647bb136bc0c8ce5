/*
 * Decodes the `data` of a table's answers into columns and a page of records, and turns those into
 * JSON, headings and cell text. The decoders take an absent or null part as nothing and answer a
 * part of the wrong kind with a text naming it, which the caller wraps in its own error code.
 * Columns without a key survive decoding and drop out only when the visible ones are picked.
 */
#include "data/table_content.h"

#include <algorithm>

#include "codes/try.h"
#include "data/table_entries.h"
#include "data/table_text.h"

namespace data {
namespace {

// A missing key and a null both give an empty text, so callers cannot tell them apart; a number is
// refused, not converted.
tl::expected<std::string, std::string> TextMember(const jsonv::Value& obj, std::string_view key) {
  const jsonv::Value* v = obj.get(key);
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) return tl::unexpected(CannotUnmarshal(*v, "field " + std::string(key) + " of type string"));
  return v->as_string();
}

}  // namespace

tl::expected<std::optional<std::vector<ExcelColumn>>, std::string> DecodeExcelColumns(const jsonv::Value* data) {
  if (data == nullptr || data->is_null()) return std::nullopt;
  if (!data->is_object()) return tl::unexpected(CannotUnmarshal(*data, "an object"));
  const jsonv::Value* cols = data->get("columns");
  // Only a missing or null list gives nullopt. An empty list gives an engaged, empty vector, which
  // ColumnsToJSON writes as a list and not as null.
  if (cols == nullptr || cols->is_null()) return std::nullopt;
  if (!cols->is_array()) return tl::unexpected(CannotUnmarshal(*cols, "field columns of type list"));
  std::vector<ExcelColumn> out;
  for (const auto& c : cols->as_array()) {
    ExcelColumn col;
    // A null element becomes a column of defaults: it keeps its place in the JSON, and
    // VisibleColumns drops it for its empty key.
    if (c.is_null()) {
      out.push_back(col);
      continue;
    }
    if (!c.is_object()) return tl::unexpected(CannotUnmarshal(c, "a column object"));
    VORN_TRY_ASSIGN(auto key, TextMember(c, "mongoKey"));
    VORN_TRY_ASSIGN(auto title, TextMember(c, "title"));
    col.mongo_key = std::move(key);
    col.title = std::move(title);
    if (const jsonv::Value* s = c.get("sorted"); s != nullptr && !s->is_null()) {
      if (!JSONInteger(*s, col.sorted)) return tl::unexpected(CannotUnmarshal(*s, "field sorted of type integer"));
    }
    out.push_back(std::move(col));
  }
  return out;
}

tl::expected<ExcelContent, std::string> DecodeExcelContent(const jsonv::Value* data) {
  ExcelContent out;
  if (data == nullptr || data->is_null()) return out;
  if (!data->is_object()) return tl::unexpected(CannotUnmarshal(*data, "an object"));
  if (const jsonv::Value* recs = data->get("records"); recs != nullptr && !recs->is_null()) {
    if (!recs->is_array()) return tl::unexpected(CannotUnmarshal(*recs, "field records of type list"));
    // Checked before the copy, so that later readers of a record meet only objects and nulls.
    for (const auto& r : recs->as_array()) {
      if (!r.is_null() && !r.is_object()) return tl::unexpected(CannotUnmarshal(r, "a record object"));
    }
    out.records = recs->as_array();
  }
  if (const jsonv::Value* t = data->get("total"); t != nullptr && !t->is_null()) {
    if (!JSONInteger(*t, out.total)) return tl::unexpected(CannotUnmarshal(*t, "field total of type integer"));
  }
  // A missing total also arrives here as 0: with 20 records it becomes 20. A total other than 0 is
  // kept even if it disagrees with the page.
  if (out.total == 0 && !out.records.empty()) out.total = static_cast<int64_t>(out.records.size());
  return out;
}

jsonv::Value ColumnsToJSON(const std::optional<std::vector<ExcelColumn>>& columns) {
  if (!columns) return jsonv::Value();
  jsonv::Array list;
  for (const auto& c : *columns) {
    jsonv::Object o = jsonv::Object::Record();
    o.set("mongoKey", c.mongo_key);
    o.set_omitempty("title", c.title);
    o.set_omitempty("sorted", jsonv::Value(static_cast<long long>(c.sorted)));
    list.push_back(std::move(o));
  }
  return list;
}

std::vector<ExcelColumn> VisibleColumns(const std::vector<ExcelColumn>& columns) {
  std::vector<ExcelColumn> out;
  for (const auto& c : columns) {
    if (!c.mongo_key.empty()) out.push_back(c);
  }
  // Stable, so that equal positions keep the platform's order. A column without a position counts
  // as 0: positions 2, 0, 1, 0 come out as 0, 0, 1, 2.
  std::stable_sort(out.begin(), out.end(), [](const ExcelColumn& a, const ExcelColumn& b) { return a.sorted < b.sorted; });
  return out;
}

std::string ColumnHeading(const ExcelColumn& c) { return c.title.empty() ? c.mongo_key : c.title; }

std::string RecordCellText(const jsonv::Value& record, const std::string& key) {
  std::string text = TableFieldText(record, key);
  return text.empty() ? "-" : text;
}

}  // namespace data
