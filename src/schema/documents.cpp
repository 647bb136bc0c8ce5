/*
 * Builds the documents behind --schema and --describe from registry entries. Schema goes straight
 * from the command key to a JSON map, while the describe path has two steps: Describe returns a
 * completed copy of the entry and DescribeValue turns that copy into JSON. Both send output
 * schemas and defaults through SortedKeys. The remaining functions wrap field tables into
 * enveloped output schemas for commands to register.
 */
#include "params/text.h"
#include "schema/schema.h"

namespace schema {
namespace {

// Output schemas and defaults are printed with every object's keys sorted,
// however the registering command built them.
jsonv::Value SortedKeys(const jsonv::Value& v) {
  // Array items keep their order; only the objects inside them are sorted, at every depth.
  if (v.is_array()) {
    jsonv::Array out;
    out.reserve(v.as_array().size());
    for (const auto& item : v.as_array()) out.push_back(SortedKeys(item));
    return jsonv::Value(std::move(out));
  }
  if (v.is_object()) {
    jsonv::Object out = jsonv::Object::Map();
    for (const auto& [k, item] : v.as_object().members()) out.set(k, SortedKeys(item));
    return jsonv::Value(std::move(out));
  }
  return v;
}

jsonv::Value TextArray(const std::vector<std::string>& items) {
  jsonv::Array a;
  for (const auto& s : items) a.emplace_back(s);
  return jsonv::Value(std::move(a));
}

// Each field becomes an object of its own, so {"id": {"string", ""}} gives {"id": {"type":
// "string"}}.
jsonv::Value PropertiesFromMeta(const Properties& properties) {
  jsonv::Object out = jsonv::Object::Map();
  for (const auto& [name, field] : properties) {
    jsonv::Object f = jsonv::Object::Map();
    f.set("type", field.type);
    if (!field.description.empty()) f.set("description", field.description);
    out.set(name, jsonv::Value(std::move(f)));
  }
  return jsonv::Value(std::move(out));
}

// Takes ownership of `data` and puts it beside the fixed note on the common fields, which are
// described there instead of being listed in each schema.
jsonv::Object Envelope(jsonv::Value data) {
  jsonv::Object out = jsonv::Object::Map();
  out.set("// 通用字段", "version/request_id/exit_code/message/metadata 遵循《CLI公共规范参考文档》§6.1");
  out.set("data", std::move(data));
  return out;
}

}  // namespace

std::string SpecVersion(const Spec& s) { return s.version.empty() ? std::string(kDefaultVersion) : s.version; }

// An optional " page number " becomes "[optional] page number". An existing prefix is kept even if
// it disagrees with `required`, and it lets text that was formatted before pass through without a
// second prefix.
std::string FormatParameterDescription(const Parameter& p) {
  std::string desc(params::TrimSpace(p.description));
  if (desc.starts_with("[required] ") || desc.starts_with("[optional] ")) return desc;
  return (p.required ? "[required] " : "[optional] ") + desc;
}

// Works on a copy, so the caller's parameters stay as they were.
std::vector<Parameter> CloneParametersWithFormattedDescriptions(const std::vector<Parameter>& ps) {
  std::vector<Parameter> out = ps;
  for (auto& p : out) p.description = FormatParameterDescription(p);
  return out;
}

// Keyed by parameter name, so the names must be unique within a command. The example texts are not
// part of this form; DescribeValue shows them.
jsonv::Value ParametersAsMap(const std::vector<Parameter>& ps) {
  jsonv::Object out = jsonv::Object::Map();
  for (const auto& p : ps) {
    jsonv::Object entry = jsonv::Object::Map();
    entry.set("type", p.type);
    entry.set("required", p.required);
    entry.set("description", FormatParameterDescription(p));
    if (!p.enum_values.empty()) entry.set("enum", TextArray(p.enum_values));
    // Null alone means that there is no default; false, 0 and an empty string are printed.
    if (!p.default_value.is_null()) entry.set("default", SortedKeys(p.default_value));
    out.set(p.name, jsonv::Value(std::move(entry)));
  }
  return jsonv::Value(std::move(out));
}

std::optional<jsonv::Value> Schema(std::string_view command) {
  std::optional<Spec> s = GetSpec(command);
  if (!s) return std::nullopt;
  jsonv::Object doc = jsonv::Object::Map();
  doc.set("version", SpecVersion(*s));
  doc.set("command", s->command);
  doc.set("description", s->description);
  doc.set("parameters", ParametersAsMap(s->parameters));
  doc.set("output_schema", SortedKeys(s->output_schema));
  return jsonv::Value(std::move(doc));
}

std::optional<Spec> Describe(std::string_view command) {
  std::optional<Spec> s = GetSpec(command);
  if (!s) return std::nullopt;
  // GetSpec returned a copy, so filling in the version and descriptions leaves the registry entry
  // untouched.
  s->version = SpecVersion(*s);
  s->parameters = CloneParametersWithFormattedDescriptions(s->parameters);
  return s;
}

// Prints the entry as it stands: an empty version is left out and descriptions get no prefix. Pass
// the result of Describe to have both filled in. Records are used for the fixed layout because
// their keys stay in the order they are set, so moving a line here changes the printed document.
jsonv::Value DescribeValue(const Spec& s) {
  jsonv::Object doc = jsonv::Object::Record();
  if (!s.version.empty()) doc.set("version", s.version);
  doc.set("command", s.command);
  doc.set("description", s.description);
  // A command without parameters shows null here, not an empty list, whereas ParametersAsMap gives
  // an empty map.
  if (s.parameters.empty()) {
    doc.set("parameters", nullptr);
  } else {
    jsonv::Array list;
    for (const auto& p : s.parameters) {
      jsonv::Object rec = jsonv::Object::Record();
      rec.set("name", p.name);
      rec.set("type", p.type);
      rec.set("required", p.required);
      rec.set("description", p.description);
      if (!p.enum_values.empty()) rec.set("enum", TextArray(p.enum_values));
      if (!p.default_value.is_null()) rec.set("default", SortedKeys(p.default_value));
      if (!p.example.empty()) rec.set("example", p.example);
      list.emplace_back(std::move(rec));
    }
    doc.set("parameters", jsonv::Value(std::move(list)));
  }
  // An absent output schema is null, passes through SortedKeys unchanged and is still printed.
  doc.set("output_schema", SortedKeys(s.output_schema));
  if (!s.examples.empty()) {
    jsonv::Array list;
    for (const auto& e : s.examples) {
      jsonv::Object rec = jsonv::Object::Record();
      rec.set("scene", e.scene);
      rec.set("command", e.command);
      list.emplace_back(std::move(rec));
    }
    doc.set("examples", jsonv::Value(std::move(list)));
  }
  return jsonv::Value(std::move(doc));
}

jsonv::Value DataOutputSchema(const Properties& properties) {
  jsonv::Object data = jsonv::Object::Map();
  data.set("type", "object");
  data.set("properties", PropertiesFromMeta(properties));
  return jsonv::Value(Envelope(jsonv::Value(std::move(data))));
}

// The properties describe one item of the array, so they sit one level deeper than in
// DataOutputSchema.
jsonv::Value DataArrayOutputSchema(const Properties& item_properties) {
  jsonv::Object items = jsonv::Object::Map();
  items.set("type", "object");
  items.set("properties", PropertiesFromMeta(item_properties));
  jsonv::Object data = jsonv::Object::Map();
  data.set("type", "array");
  data.set("items", jsonv::Value(std::move(items)));
  return jsonv::Value(Envelope(jsonv::Value(std::move(data))));
}

}  // namespace schema
