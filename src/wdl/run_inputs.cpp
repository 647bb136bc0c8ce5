#include "wdl/run_inputs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "codes/names.h"
#include "codes/try.h"
#include "platform/error_text.h"
#include "platform/keyed_hash.h"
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
  std::map<std::string, Name> names;  // by short name
  struct Required {
    std::string short_name;
    const std::vector<std::string>* full_names;
    bool text;  // base type "String": sent in its default text form
  };
  std::vector<Required> required;  // in the order of the detail's inputs
};

tl::expected<void, codes::CliError> Unambiguous(const std::string& short_name, const std::vector<std::string>& fulls) {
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
tl::expected<jsonv::Object, codes::CliError> FullInputs(jsonv::Object given, const InputRules& rules) {
  std::vector<const InputRules::Name*> names(given.size(), nullptr);
  std::vector<jsonv::Value*> required(rules.required.size(), nullptr);
  for (size_t i = 0; i < given.size(); ++i) {
    auto& [key, value] = given.members()[i];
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
    auto& [key, value] = given.members()[i];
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
    out.inputs = [order = std::move(order), inputs = std::move(inputs)](size_t i) { return inputs.at(order[i]); };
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

// A table cell as an input value: "true" and "false" in any case are
// booleans; otherwise TryJSONValue, else the text itself.
jsonv::Value CellValue(std::string cell) {
  if (cell.size() == 4 || cell.size() == 5) {
    const std::string lower = text::LowerASCII(cell);
    if (lower == "true" || lower == "false") return lower == "true";
  }
  auto json = TryJSONValue(cell);
  return json ? std::move(*json) : jsonv::Value(std::move(cell));
}

// The inputs of one table row: each cell after the first under the header
// cell of its column (of a name that heads several columns, the last);
// cells beyond the header dropped.
jsonv::Object RowInputs(const InputTable& table, const std::vector<std::string>& row) {
  jsonv::Object inputs = jsonv::Object::Map();
  inputs.members().reserve(std::min(row.size(), table.header.size()));
  for (size_t col = 1; col < row.size() && col < table.header.size(); ++col) {
    inputs.members().emplace_back(table.header[col], CellValue(row[col]));
  }
  inputs.merge_repeated();
  return inputs;
}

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
  auto kept = std::make_shared<const InputTable>(std::move(table));
  // Each entity's last row, whose inputs every row of the entity sends.
  std::unordered_map<std::string_view, size_t, platform::KeyedTextHash> last;
  for (size_t i = 0; i < kept->rows.size(); ++i) {
    const auto& row = kept->rows[i];
    if (!row.empty() && !row.front().empty()) last[row.front()] = i;
  }
  EntityInputs out;
  std::vector<size_t> source;
  for (const auto& row : kept->rows) {
    if (row.empty() || row.front().empty()) continue;
    out.order.push_back(row.front());
    source.push_back(last.at(row.front()));
  }
  out.inputs = [kept, source = std::move(source)](size_t i) { return RowInputs(*kept, kept->rows[source[i]]); };
  return out;
}

std::string BatchOutputDir(const std::string& user, const std::string& output_path) {
  std::string dir = "/work/" + user;
  if (output_path.empty()) return dir;
  std::string_view o = output_path;
  if (o.back() == '/') o.remove_suffix(1);
  return dir + "/" + std::string(o);
}

tl::expected<void, codes::CliError> ForEachAnalyseParam(const EntityInputs& entities, const WorkflowDetail& detail,
                                                        const std::string& output_dir, const EachAnalyseParam& each) {
  const InputRules rules = RulesOf(detail);
  std::string_view dir = output_dir;
  if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  const std::string task_dir = std::string(dir) + "/[taskId]";
  // One parameter serves every entity: only its id and inputs change.
  jsonv::Object p = jsonv::Object::Record();
  p.set("entityId", "");
  p.set("tableRowCount", 1);
  p.set("wfName", detail.workflow_name);
  p.set("wfVersion", detail.version);
  p.set("wfTag", detail.official_tag);
  p.set("wfType", "2");
  p.set("inputs", jsonv::Object::Map());
  p.set("outputDir", task_dir);
  p.set("workflowTaskType", "workflow");
  jsonv::Value param(std::move(p));
  jsonv::Value& entity_id = *param.as_object().find("entityId");
  jsonv::Value& entity_inputs = *param.as_object().find("inputs");
  for (size_t i = 0; i < entities.order.size(); ++i) {
    VORN_TRY_ASSIGN(entity_inputs, FullInputs(entities.inputs(i), rules));
    entity_id = entities.order[i];
    VORN_TRY(each(param));
  }
  return {};
}

}  // namespace wdl
