#include "wdl/run_inputs.h"

#include <algorithm>
#include <map>
#include <memory>

#include "codes/names.h"
#include "codes/try.h"
#include "platform/error_text.h"
#include "platform/keyed_hash.h"
#include "task/list_body.h"
#include "task/run_failed.h"
#include "jsonv/json.h"
#include "jsonv/members.h"
#include "output/text_form.h"
#include "platform/local_files.h"
#include "text/quote.h"
#include "text/text_util.h"
#include "text/untrusted.h"

namespace wdl {

using task::RunFailed;
namespace {

codes::CliError BadJSONFile(const std::string& why) { return RunFailed("不支持该格式JSON文件: " + why); }

// The text after the first "." of a full input name; the name itself without one.
std::string ShortName(const std::string& full) {
  size_t dot = full.find('.');
  return dot == std::string::npos ? full : full.substr(dot + 1);
}

bool Optional(const std::string& rule) { return rule.find("(optional)") != std::string::npos; }

// The workflow's inputs as each entity is checked against them.
struct InputRules {
  static constexpr size_t kOptional = SIZE_MAX;
  struct Name {
    std::vector<std::string> full_names;  // the full names that end in it (sorted)
    size_t required = kOptional;          // its place among the required
  };
  std::map<std::string, Name, std::less<>> names;  // by short name
  struct Required {
    std::string short_name;
    const std::vector<std::string>* full_names;
    bool text;  // base type "String": sent in its default text form
  };
  std::vector<Required> required;  // in the order of the detail's inputs
};

tl::expected<void, codes::CliError> Unambiguous(std::string_view short_name, const std::vector<std::string>& fulls) {
  if (fulls.size() < 2) return {};
  std::string names;
  for (const std::string& f : fulls) names += (names.empty() ? "" : ", ") + f;
  return tl::unexpected(RunFailed("参数名 " + text::CapQuoted(short_name) + " 对应多个输入: " + text::CapQuoted(names)));
}

InputRules RulesOf(const WorkflowDetail& d) {
  InputRules rules;
  for (const auto& [full, rule] : d.inputs) rules.names[ShortName(full)].full_names.push_back(full);
  for (const auto& [full, rule] : d.inputs) {
    if (Optional(rule)) continue;
    std::string short_name = ShortName(full);
    InputRules::Name& name = rules.names.at(short_name);
    if (name.required == InputRules::kOptional) name.required = rules.required.size();
    rules.required.push_back({std::move(short_name), &name.full_names, InputBaseType(rule) == "String"});
  }
  return rules;
}

// One entity's inputs checked and put under the full names (the values
// moved there). The given names are distinct; each is looked up once.
tl::expected<jsonv::Object, codes::CliError> FullInputs(GivenInputs given, const InputRules& rules) {
  std::vector<const InputRules::Name*> names(given.size(), nullptr);
  std::vector<jsonv::Value*> required(rules.required.size(), nullptr);
  for (size_t i = 0; i < given.size(); ++i) {
    auto& [key, value] = given[i];
    auto it = rules.names.find(key);
    if (it == rules.names.end()) continue;
    names[i] = &it->second;
    if (it->second.required != InputRules::kOptional) required[it->second.required] = &value;
  }
  for (size_t k = 0; k < rules.required.size(); ++k) {
    const auto& r = rules.required[k];
    VORN_TRY(Unambiguous(r.short_name, *r.full_names));
    jsonv::Value* v = required[k];
    if (v == nullptr) return tl::unexpected(RunFailed("必填参数 " + text::CapQuoted(r.short_name)));
    if (r.text) *v = output::DefaultText(*v);
  }
  jsonv::Object out = jsonv::Object::Map();
  out.members().reserve(given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    auto& [key, value] = given[i];
    if (names[i] == nullptr) return tl::unexpected(RunFailed("参数非法 " + text::CapQuoted(key)));
    VORN_TRY(Unambiguous(key, names[i]->full_names));
    // Distinct keys are distinct short names, hence distinct full names.
    out.members().emplace_back(names[i]->full_names.front(), std::move(value));
  }
  return out;
}

// The entities of -i values or a JSON file: all their inputs at hand.
struct KnownInputs {
  std::vector<std::string> order;
  std::map<std::string, jsonv::Object> inputs;

  EntityInputs Take() && {
    EntityInputs out;
    out.order = order;
    out.inputs = [order = std::move(order), inputs = std::move(inputs)](
                     size_t i) -> tl::expected<GivenInputs, codes::CliError> {
      GivenInputs given;
      for (const auto& [name, value] : inputs.at(order[i]).members()) given.push_back({name, value});
      return given;
    };
    return out;
  }
};

// Whether the first byte after JSON white space can begin a JSON value.
bool CanBeJSON(std::string_view text) {
  const size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return false;
  const char c = text[at];
  return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
         c == 'n';
}

// The values a decoded JSON value holds beyond itself.
size_t NestedValues(const jsonv::Value& v) {
  size_t n = 0;
  std::vector<const jsonv::Value*> open = {&v};
  while (!open.empty()) {
    const jsonv::Value* at = open.back();
    open.pop_back();
    if (at->is_array()) {
      for (const jsonv::Value& e : at->as_array()) open.push_back(&e);
      n += at->as_array().size();
    } else if (at->is_object()) {
      for (const auto& [name, e] : at->as_object().members()) open.push_back(&e);
      n += at->as_object().size();
    }
  }
  return n;
}

// For each of `n` texts, the place of the first one equal to it. The
// places are found by the texts' keyed hash in one table of slots at most
// half full: a node of a hash map for each of 100,000 texts would cost more
// than all else that is done with them.
template <class Text>
std::vector<uint32_t> FirstPlaces(size_t n, const Text& text) {
  size_t size = 64;
  while (size < 2 * n) size *= 2;
  std::vector<uint32_t> slots(size, 0);  // a place and one; 0: free
  std::vector<uint32_t> first(n);
  for (size_t i = 0; i < n; ++i) {
    const std::string_view t = text(i);
    size_t h = platform::KeyedHash(t) & (size - 1);
    while (slots[h] != 0 && text(slots[h] - 1) != t) h = (h + 1) & (size - 1);
    if (slots[h] == 0) slots[h] = static_cast<uint32_t>(i + 1);
    first[i] = slots[h] - 1;
  }
  return first;
}

codes::CliError TooManyRowValues() {
  return RunFailed("读取表格文件失败: too many JSON values: more than " + std::to_string(kMaxRowJSONValues) +
                   " in the lists and objects of one row's cells");
}

// A batch input table as its rows are converted.
struct TableInputs {
  InputTable table;
  // By column: the first column of its name (the header's first cell, the
  // entity's, is never an input).
  std::vector<size_t> first_of_name;
  size_t names = 0;            // the distinct names after the first column
  std::vector<size_t> source;  // by entity: the record of its last row

  explicit TableInputs(InputTable t) : table(std::move(t)) {
    const size_t width = table.records() == 0 ? 0 : table.width(0);
    const auto first = FirstPlaces(width == 0 ? 0 : width - 1, [&](size_t i) { return table.cell(0, i + 1); });
    first_of_name.resize(width);
    for (size_t col = 1; col < width; ++col) {
      first_of_name[col] = first[col - 1] + 1;
      names += first_of_name[col] == col;
    }
  }

  // A cell as an input value: "true" and "false" in any case are booleans;
  // otherwise TryJSONValue, else the text itself. `left` is what the lists
  // and objects of the row may still hold.
  static tl::expected<jsonv::Value, codes::CliError> CellValue(std::string_view cell, size_t& left) {
    if (cell.size() == 4 || cell.size() == 5) {
      const std::string lower = text::LowerASCII(cell);
      if (lower == "true" || lower == "false") return lower == "true";
    }
    if (!CanBeJSON(cell)) return jsonv::Value(std::string(cell));
    const size_t most = std::min(jsonv::kMaxValues, left + 1);
    auto v = jsonv::Parse(cell, {.max_values = most, .refuse_beyond_double = true});
    if (!v) {
      // Past what is left of the row's count (not past a cell's own bound,
      // which leaves the cell a text, as any text that is no JSON).
      if (most < jsonv::kMaxValues && v.error().starts_with("too many values")) {
        return tl::unexpected(TooManyRowValues());
      }
      return jsonv::Value(std::string(cell));
    }
    left -= NestedValues(*v);
    return std::move(*v);
  }

  // The inputs of one record: each cell after the first under the header
  // cell of its column (of a name that heads several columns, where it
  // first stands with the cell of its last column); cells beyond the header
  // dropped.
  tl::expected<GivenInputs, codes::CliError> RowInputs(size_t record) const {
    const size_t width = std::min(table.width(record), first_of_name.size());
    std::vector<size_t> last(width, 0);  // by a name's first column
    for (size_t col = 1; col < width; ++col) last[first_of_name[col]] = col;
    size_t left = kMaxRowJSONValues;
    GivenInputs inputs;
    inputs.reserve(names);
    for (size_t col = 1; col < width; ++col) {
      if (first_of_name[col] != col) continue;
      VORN_TRY_ASSIGN(auto value, CellValue(table.cell(record, last[col]), left));
      inputs.push_back({table.cell(0, col), std::move(value)});
    }
    return inputs;
  }
};

// The parameter record of a run as the writer writes it, but for the
// entity's id and its inputs: the members before the inputs and after them.
struct ParamText {
  std::string middle;  // from the member after entityId to the inputs' name
  std::string tail;    // after the inputs, to the closing brace

  ParamText(const WorkflowDetail& detail, const std::string& task_dir) {
    jsonv::Object before = jsonv::Object::Record();
    before.set("tableRowCount", 1);
    before.set("wfName", detail.workflow_name);
    before.set("wfVersion", detail.version);
    before.set("wfTag", detail.official_tag);
    before.set("wfType", "2");
    middle = jsonv::Write(before);
    middle.front() = ',';
    middle.back() = ',';
    middle += jsonv::Quote("inputs") + ":";
    jsonv::Object after = jsonv::Object::Record();
    after.set("outputDir", task_dir);
    after.set("workflowTaskType", "workflow");
    tail = jsonv::Write(after);
    tail.front() = ',';
  }
};

}  // namespace

std::optional<jsonv::Value> TryJSONValue(std::string_view text) {
  // Most cells are words, names and paths: those never reach the decoder.
  if (!CanBeJSON(text)) return std::nullopt;
  auto v = jsonv::Parse(text, {.refuse_beyond_double = true});
  if (!v) return std::nullopt;
  return std::move(*v);
}

std::string InputBaseType(std::string_view rule) {
  rule = rule.substr(0, rule.find('['));
  rule = rule.substr(0, rule.find('('));
  return std::string(text::TrimSpace(rule));
}

tl::expected<EntityInputs, codes::CliError> InputsFromFlags(const std::vector<std::string>& values,
                                                            const std::string& entity) {
  jsonv::Object inputs = jsonv::Object::Map();
  for (const std::string& v : values) {
    size_t eq = v.find('=');
    if (eq == std::string::npos) {
      jsonv::Object details = jsonv::Object::Map();
      details.set("error", "参数格式应为 key=value");
      details.set("input", v);
      return tl::unexpected(codes::New(codes::kTaskRunFailed, jsonv::Value(std::move(details))));
    }
    std::string value = v.substr(eq + 1);
    auto json = TryJSONValue(value);
    inputs.members().emplace_back(v.substr(0, eq), json ? std::move(*json) : jsonv::Value(std::move(value)));
  }
  inputs.merge_repeated();
  KnownInputs out;
  out.order = {entity};
  out.inputs[entity] = std::move(inputs);
  return std::move(out).Take();
}

tl::expected<EntityInputs, codes::CliError> InputsFromJSONFile(const std::string& path) {
  auto content = platform::ReadRegularFile(path);
  if (!content) return tl::unexpected(BadJSONFile(content.error().Text(path, platform::SysErrorText)));
  auto doc = jsonv::Parse(*content, {.objects_as_records = true, .refuse_beyond_double = true});
  if (!doc) return tl::unexpected(BadJSONFile(text::CapQuoted(doc.error())));
  if (!doc->is_object()) {
    return tl::unexpected(BadJSONFile(jsonv::MismatchInto(*doc, "an object of entities")));
  }
  KnownInputs out;
  for (const auto& [entity, value] : doc->as_object().members()) {
    if (!value.is_object()) {
      const std::string what = "the inputs of entity " + text::Quote(text::CapQuoted(entity));
      return tl::unexpected(BadJSONFile(jsonv::MismatchInto(value, what)));
    }
    jsonv::Object inputs = value.as_object();  // its names are distinct, as read
    inputs.set_record(false);
    if (!out.inputs.contains(entity)) out.order.push_back(entity);
    out.inputs[entity] = std::move(inputs);
  }
  return std::move(out).Take();
}

EntityInputs InputsFromTable(InputTable table) {
  auto kept = std::make_shared<TableInputs>(std::move(table));
  const InputTable& t = kept->table;
  std::vector<size_t> rows;  // the records that name an entity
  for (size_t r = 1; r < t.records(); ++r) {
    if (t.width(r) > 0 && !t.cell(r, 0).empty()) rows.push_back(r);
  }
  const auto first = FirstPlaces(rows.size(), [&](size_t i) { return t.cell(rows[i], 0); });
  // Each entity's last row, whose inputs every row of the entity sends.
  std::vector<size_t> last(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) last[first[i]] = rows[i];
  EntityInputs out;
  out.order.reserve(rows.size());
  kept->source.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    out.order.emplace_back(t.cell(rows[i], 0));
    kept->source.push_back(last[first[i]]);
  }
  out.inputs = [kept](size_t i) { return kept->RowInputs(kept->source[i]); };
  return out;
}

std::string BatchOutputDir(const std::string& user, const std::string& output_path) {
  std::string dir = "/work/" + user;
  if (output_path.empty()) return dir;
  std::string_view o = output_path;
  if (o.back() == '/') o.remove_suffix(1);
  return dir + "/" + std::string(o);
}

tl::expected<void, codes::CliError> WriteAnalyseParams(const EntityInputs& entities, const WorkflowDetail& detail,
                                                       const std::string& output_dir, task::ListBody& body,
                                                       size_t max_bytes) {
  const InputRules rules = RulesOf(detail);
  std::string_view dir = output_dir;
  if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  const ParamText param(detail, std::string(dir) + "/[taskId]");
  const std::string head = "{" + jsonv::Quote("entityId") + ":";
  auto too_large = [&] {
    return tl::unexpected(
        RunFailed("request too large: the runs take more than " + std::to_string(max_bytes >> 20) + " MiB"));
  };
  // By an entity's first run: where the text of its inputs stands in the
  // body, and its length.
  const size_t n = entities.order.size();
  const auto first = FirstPlaces(n, [&](size_t i) { return std::string_view(entities.order[i]); });
  std::vector<std::pair<size_t, size_t>> written(n);
  for (size_t i = 0; i < n; ++i) {
    std::string& text = body.NextItem();
    text += head;
    // The id quoted straight into the body: an id of tens of megabytes
    // that escapes six-fold stops at the bound.
    if (!jsonv::AppendQuoted(text, entities.order[i], max_bytes)) return too_large();
    text += param.middle;
    auto& [at, length] = written[first[i]];
    if (first[i] == i) {
      VORN_TRY_ASSIGN(auto given, entities.inputs(i));
      VORN_TRY_ASSIGN(auto full, FullInputs(std::move(given), rules));
      at = text.size();
      if (!jsonv::WriteTo(text, jsonv::Value(std::move(full)), {.max_size = max_bytes})) return too_large();
      length = text.size() - at;
    } else {
      // A copy that would pass the bound is not made at all; room is made
      // first, so that the copy never reads from a text let go.
      if (text.size() + length + param.tail.size() > max_bytes) return too_large();
      text.reserve(text.size() + length);
      text.append(text, at, length);
    }
    text += param.tail;
    if (text.size() > max_bytes) return too_large();
  }
  return {};
}

}  // namespace wdl
