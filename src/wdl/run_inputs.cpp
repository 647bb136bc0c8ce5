#include "wdl/run_inputs.h"

#include "codes/names.h"
#include "task/run_failed.h"
#include "jsonv/json.h"
#include "output/text_form.h"
#include "params/text.h"
#include "platform/local_files.h"
#include "text/quote.h"
#include "text/text_util.h"

namespace wdl {

using task::RunFailed;
namespace {

codes::CliError BadJSONFile(const std::string& why) { return RunFailed("不支持该格式JSON文件: " + why); }

// The text after the first "." of a full input name; the name itself without one.
std::string ShortName(const std::string& full) {
  size_t dot = full.find('.');
  return dot == std::string::npos ? full : full.substr(dot + 1);
}

// Short name → the full names that end in it (sorted).
using ShortNames = std::map<std::string, std::vector<std::string>>;

ShortNames ShortNameTable(const WorkflowDetail& d) {
  ShortNames t;
  for (const auto& [full, rule] : d.inputs) t[ShortName(full)].push_back(full);
  return t;
}

tl::expected<void, codes::CliError> Unambiguous(const std::string& short_name, const std::vector<std::string>& fulls) {
  if (fulls.size() < 2) return {};
  std::string names;
  for (const std::string& f : fulls) names += (names.empty() ? "" : ", ") + f;
  return tl::unexpected(RunFailed("参数名 " + short_name + " 对应多个输入: " + names));
}

bool Optional(const std::string& rule) { return rule.find("(optional)") != std::string::npos; }

// One entity's inputs checked and put under the full names.
tl::expected<jsonv::Object, codes::CliError> FullInputs(jsonv::Object given, const WorkflowDetail& detail,
                                                        const ShortNames& table) {
  for (const auto& [full, rule] : detail.inputs) {
    if (Optional(rule)) continue;
    const std::string short_name = ShortName(full);
    if (auto ok = Unambiguous(short_name, table.at(short_name)); !ok) return tl::unexpected(ok.error());
    const jsonv::Value* v = given.find(short_name);
    if (v == nullptr) return tl::unexpected(RunFailed("必填参数 " + short_name));
    if (InputBaseType(rule) == "String") given.set(short_name, output::DefaultText(*v));
  }
  jsonv::Object out = jsonv::Object::Map();
  for (const auto& [key, value] : given.members()) {
    auto it = table.find(key);
    if (it == table.end()) return tl::unexpected(RunFailed("参数非法 " + key));
    if (auto ok = Unambiguous(key, it->second); !ok) return tl::unexpected(ok.error());
    out.set(it->second.front(), value);
  }
  return out;
}

}  // namespace

std::optional<jsonv::Value> TryJSONValue(std::string_view text) {
  auto v = jsonv::Parse(text);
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
    inputs.set(v.substr(0, eq), json ? std::move(*json) : jsonv::Value(std::move(value)));
  }
  EntityInputs out;
  out.order = {entity};
  out.inputs[entity] = std::move(inputs);
  return out;
}

tl::expected<EntityInputs, codes::CliError> InputsFromJSONFile(const std::string& path) {
  auto content = platform::ReadRegularFile(path);
  if (!content) return tl::unexpected(BadJSONFile(content.error().Text(path, params::SysErrorText)));
  auto doc = jsonv::Parse(*content, {.objects_as_records = true});
  if (!doc) return tl::unexpected(BadJSONFile(doc.error()));
  if (!doc->is_object()) {
    return tl::unexpected(BadJSONFile("cannot unmarshal " + std::string(jsonv::KindName(*doc)) +
                                      " into an object of entities"));
  }
  EntityInputs out;
  for (const auto& [entity, value] : doc->as_object().members()) {
    if (!value.is_object()) {
      return tl::unexpected(BadJSONFile("cannot unmarshal " + std::string(jsonv::KindName(value)) +
                                        " into the inputs of entity " + text::Quote(entity)));
    }
    jsonv::Object inputs = jsonv::Object::Map();
    for (const auto& [k, v] : value.as_object().members()) inputs.set(k, v);
    if (!out.inputs.contains(entity)) out.order.push_back(entity);
    out.inputs[entity] = std::move(inputs);
  }
  return out;
}

EntityInputs InputsFromTable(const InputTable& table) {
  EntityInputs out;
  for (const auto& row : table.rows) {
    if (row.empty() || row.front().empty()) continue;
    jsonv::Object inputs = jsonv::Object::Map();
    for (size_t col = 1; col < row.size() && col < table.header.size(); ++col) {
      std::string cell = row[col];
      const std::string lower = text::LowerASCII(cell);
      if (lower == "true" || lower == "false") cell = lower;
      auto json = TryJSONValue(cell);
      inputs.set(table.header[col], json ? std::move(*json) : jsonv::Value(std::move(cell)));
    }
    out.order.push_back(row.front());
    out.inputs[row.front()] = std::move(inputs);
  }
  return out;
}

std::string BatchOutputDir(const std::string& user, const std::string& output_path) {
  std::string dir = "/work/" + user;
  if (output_path.empty()) return dir;
  std::string_view o = output_path;
  if (o.back() == '/') o.remove_suffix(1);
  return dir + "/" + std::string(o);
}

tl::expected<jsonv::Array, codes::CliError> AnalyseParams(const EntityInputs& entities, const WorkflowDetail& detail,
                                                          const std::string& output_dir) {
  const ShortNames table = ShortNameTable(detail);
  std::string_view dir = output_dir;
  if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  const std::string task_dir = std::string(dir) + "/[taskId]";
  jsonv::Array params;
  for (const std::string& entity : entities.order) {
    auto given = entities.inputs.find(entity);
    if (given == entities.inputs.end()) continue;
    auto inputs = FullInputs(given->second, detail, table);
    if (!inputs) return tl::unexpected(std::move(inputs.error()));
    jsonv::Object p = jsonv::Object::Record();
    p.set("entityId", entity);
    p.set("tableRowCount", 1);
    p.set("wfName", detail.workflow_name);
    p.set("wfVersion", detail.version);
    p.set("wfTag", detail.official_tag);
    p.set("wfType", "2");
    p.set("inputs", std::move(*inputs));
    p.set("outputDir", task_dir);
    p.set("workflowTaskType", "workflow");
    params.emplace_back(std::move(p));
  }
  return params;
}

}  // namespace wdl
