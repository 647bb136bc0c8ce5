#pragma once
// The per-command schema registry behind --schema and --describe: each
// command registers one entry at start-up under its path below the program
// name ("history get"); the two documents are built from it on request.
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jsonv/value.h"

namespace schema {

// One input of a command (flag or positional argument).
struct Parameter {
  std::string name{};         // "name"
  std::string type{};         // "type": "string", "integer", "boolean", "array"
  bool required = false;    // "required"
  std::string description{};  // "description"
  std::vector<std::string> enum_values{};  // "enum", left out when empty
  jsonv::Value default_value{};            // "default", left out when null (false and 0 are shown)
  std::string example{};                   // "example", left out when empty
};

// One example command line.
struct Example {
  std::string scene{};    // "scene"
  std::string command{};  // "command", beginning with "vorn"
};

// One registry entry.
struct Spec {
  std::string version{};      // "version", left out when empty; documents show "1.0" then
  std::string command{};      // "command"
  std::string description{};  // "description"
  std::vector<Parameter> parameters{};  // "parameters"
  jsonv::Value output_schema{};         // "output_schema", null when absent
  std::vector<Example> examples{};      // "examples", left out when empty
};

inline constexpr std::string_view kDefaultVersion = "1.0";

// Stores a copy of the entry under `command`; a later registration under the
// same key replaces the earlier one. Safe to call from static initialisers.
void Register(std::string command, Spec s);
// The stored entry.
std::optional<Spec> GetSpec(std::string_view command);
// Every registered key in ascending order.
std::vector<std::string> RegisteredCommands();

// The schema document: a map with "version", "command", "description",
// "parameters" (ParametersAsMap) and "output_schema". nullopt when the key is
// not registered.
std::optional<jsonv::Value> Schema(std::string_view command);
// A copy of the entry with the version filled in and the parameter
// descriptions formatted; nullopt when the key is not registered.
std::optional<Spec> Describe(std::string_view command);
// The description document of an entry as a JSON value (records in the
// field order above).
jsonv::Value DescribeValue(const Spec& s);

// The description trimmed of white space, with "[required] " or "[optional] "
// in front unless it already begins with one of them.
std::string FormatParameterDescription(const Parameter& p);
std::vector<Parameter> CloneParametersWithFormattedDescriptions(const std::vector<Parameter>& ps);
jsonv::Value ParametersAsMap(const std::vector<Parameter>& ps);
std::string SpecVersion(const Spec& s);

// An output schema mapping each output key to its type word ("string",
// "integer", ...), keys in ascending order.
jsonv::Value TypeMap(std::initializer_list<std::pair<const char*, const char*>> fields);

// One output field of an enveloped object: its type word and description.
struct Field {
  std::string type{};
  std::string description{};  // left out of the schema when empty
};
using Properties = std::map<std::string, Field>;

// {"// 通用字段": "...", "data": {"type": "object", "properties": {...}}}
jsonv::Value DataOutputSchema(const Properties& properties);
// The same with "data": {"type": "array", "items": {"type": "object", "properties": {...}}}
jsonv::Value DataArrayOutputSchema(const Properties& item_properties);

}  // namespace schema
