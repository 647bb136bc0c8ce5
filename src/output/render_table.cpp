/*
 * Renders an envelope as text for the terminal. RenderTable tries the forms in a fixed order: the
 * error table, the command's own table function, the message line when there is no payload, and
 * last a generic form chosen by the payload's shape. The generic tables work on a payload that
 * RoundTrip has passed through its JSON text, while a command's function gets the payload as it
 * stands. Messages and payload text written straight to the stream go through SanitizeText first.
 */
#include <algorithm>
#include <ostream>

#include "jsonv/json.h"
#include "output/emit.h"
#include "output/table.h"
#include "output/text_form.h"
#include "output/width.h"

namespace output {
namespace {

// Widest value column of the generic key/value tables and widest column of
// the generic list tables.
constexpr int kKVValueWidth = 80;
constexpr int kListColumnWidth = 60;

// Sorting makes the row and column order independent of the order in which members were added. It
// compares bytes, so "Zone" comes before "area".
std::vector<std::string> SortedKeys(const jsonv::Object& o) {
  std::vector<std::string> keys;
  for (const auto& m : o.members()) keys.push_back(m.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

// An object (sorted keys, values in the default text form) as a key/value
// table, values cut to `value_width` (0: never cut).
void RenderGenericKV(std::ostream& w, const jsonv::Object& o, int value_width = kKVValueWidth) {
  KVPairs pairs;
  // The keys come from this same object, so find cannot return null here.
  for (const auto& k : SortedKeys(o)) pairs.emplace_back(k, DefaultText(*o.find(k)));
  RenderKVTable(w, pairs, value_width);
}

// Objects (null items count as empty ones) as a list table whose columns are
// the first item's keys.
void RenderGenericArray(std::ostream& w, const jsonv::Array& items) {
  if (items.empty()) return;
  ListTableConfig cfg;
  // With a first item holding a and b and a second holding b and c, the columns are a and b, and
  // the second row shows <nil> under a.
  if (items[0].is_object()) cfg.Headers = SortedKeys(items[0].as_object());
  cfg.MaxWidths.assign(cfg.Headers.size(), kListColumnWidth);
  std::vector<Row> rows;
  for (const auto& item : items) {
    Row row;
    for (const auto& k : cfg.Headers) {
      // A null item has no members to look up, so its row is filled with <nil>.
      const jsonv::Value* v = item.is_object() ? item.as_object().find(k) : nullptr;
      row.emplace_back(v != nullptr ? DefaultText(*v) : std::string("<nil>"));
    }
    rows.push_back(std::move(row));
  }
  RenderListTable(w, cfg, rows);
}

// An empty list is refused because it has no first item to take columns from; RenderTable then
// prints it as JSON text.
bool IsListOfObjects(const jsonv::Value& v) {
  if (!v.is_array() || v.as_array().empty()) return false;
  return std::all_of(v.as_array().begin(), v.as_array().end(),
                     [](const jsonv::Value& e) { return e.is_object() || e.is_null(); });
}

// The payload as it reads back from its JSON text: objects become maps and
// numbers floating numbers. Nothing when it has no JSON form.
std::optional<jsonv::Value> RoundTrip(const jsonv::Value& v) {
  // Tested before writing, so a payload with a NaN inside returns nothing instead of going to the
  // writer.
  if (UnsupportedJSONValue(v)) return std::nullopt;
  auto back = jsonv::Parse(jsonv::Write(v));
  if (!back) return std::nullopt;
  return *back;
}

// The envelope must hold an error, since it is dereferenced unchecked; RenderTable tests for that
// before calling.
void RenderErrorTable(std::ostream& w, const Envelope& env) {
  const ErrorInfo& e = *env.GetError();
  KVPairs pairs;
  pairs.emplace_back("Type", e.type);
  pairs.emplace_back("Business Code", std::to_string(e.detail.business_code));
  pairs.emplace_back("Message", e.detail.message);
  if (e.detail.api_code != 0) pairs.emplace_back("API Code", std::to_string(e.detail.api_code));
  if (!e.detail.api_msg.empty()) pairs.emplace_back("API Message", e.detail.api_msg);
  if (!e.hint.empty()) pairs.emplace_back("Hint", e.hint);
  pairs.emplace_back("Retryable", e.retryable ? "true" : "false");
  RenderKVTable(w, pairs, kKVValueWidth);

  if (!env.GetData()) return;
  auto data = RoundTrip(*env.GetData());
  if (!data || !data->is_object()) return;
  const jsonv::Value* items = data->get("failed_items");
  if (items == nullptr || !items->is_array()) return;
  jsonv::Array objects;
  for (const auto& item : items->as_array()) {
    // Keeping only objects guarantees that the first item, which sets the columns, is one.
    if (item.is_object()) objects.push_back(item);
  }
  if (objects.empty()) return;
  w << "\nFailed Items:\n";
  RenderGenericArray(w, objects);
}

}  // namespace

// The line is sanitized once, when the function is made, and the payload is ignored.
TableFunc LineTable(std::string line) {
  return [line = text::SanitizeText(line, text::Keep::Line)](std::ostream& w, const jsonv::Value&) -> EmitResult {
    w << line << "\n";
    return {};
  };
}

TableFunc UncutKVTable() {
  return [](std::ostream& w, const jsonv::Value& payload) -> EmitResult {
    auto data = RoundTrip(payload);
    // A payload that is not an object, or has no JSON form, is shown as an empty table. Width 0
    // turns cutting off.
    RenderGenericKV(w, data && data->is_object() ? data->as_object() : jsonv::Object::Map(), 0);
    w.flush();
    return {};
  };
}

EmitResult RenderTable(std::ostream& w, const Envelope& env, const TableFunc& table_fn) {
  if (env.GetError()) {
    RenderErrorTable(w, env);
    return {};
  }
  // Stands in for an absent payload, so that a table function always has a value to refer to.
  static const jsonv::Value kNoData;
  // The command's function has full charge of the output: neither the generic tables nor the page
  // line below run after it.
  if (table_fn) return table_fn(w, env.GetData() ? *env.GetData() : kNoData);
  if (!env.GetData()) {
    w << text::SanitizeText(env.GetMessage(), text::Keep::Lines) << "\n";
    return {};
  }
  auto data = RoundTrip(*env.GetData());
  if (!data) {
    // Reached when the payload has no JSON form, such as one with a NaN; the default text form can
    // still show it.
    w << text::SanitizeText(DefaultText(*env.GetData()), text::Keep::Lines) << "\n";
    return {};
  }
  if (data->is_object()) {
    RenderGenericKV(w, data->as_object());
  } else if (data->is_null()) {
    RenderGenericKV(w, jsonv::Object::Map());  // an absent object: the header alone
  } else if (IsListOfObjects(*data)) {
    RenderGenericArray(w, data->as_array());
  } else {
    // Takes what has no table form: single values, empty lists and lists with items other than
    // objects or nulls.
    w << text::SanitizeText(jsonv::Write(*data), text::Keep::Lines) << "\n";
  }
  Metadata md = env.GetMetadata();
  // Both must be positive, which also keeps the division below from dividing by zero.
  if (md.total > 0 && md.page_size > 0) {
    // Rounds up so that a partly filled last page counts: 41 items at 20 a page give 60 / 20 = 3,
    // and 40 items give 59 / 20 = 2.
    int64_t pages = (md.total + md.page_size - 1) / md.page_size;
    w << "Page " << md.page << "/" << pages << ", Total " << md.total << "\n";
  }
  w.flush();
  return {};
}

}  // namespace output
