#pragma once
// The input and output parameters of a workflow: the WDL type texts of its
// detail read into shown types, required flags and defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jsonv/value.h"

namespace wdl {

// A decoded value as the catalogue shows it: text as it is, null as
// "<nil>", numbers in their shortest form ("1.1", "1e+06"), lists and
// objects in the default text form.
std::string ValueText(const jsonv::Value& v);

// A type text read by ParseWdlType, fields in reading order.
struct WdlTypeParse {
  std::string type_str;   // the leading type word
  bool required = false;
  std::string def;        // default text, trimmed; quotes kept
  std::string item_type;  // element type of an array
  std::string deep_type;  // "Array" for a nested array
  std::string target_key;
};

// Reads a type text such as "Array[File]?" or "Int (optional, default = 3)";
// `key` is the full parameter key.
WdlTypeParse ParseWdlType(std::string_view type_text, std::string_view key);

// The type as shown: "Array[Array[T]]", "Array[T]" or the type word.
std::string GetWdlTypeStr(const WdlTypeParse& p);

// One input or output.
struct WdlParam {
  std::string name;  // the key after its last "."
  std::string type;
  bool required = true;
  std::optional<std::string> default_value;  // inputs only
  std::string description;                   // inputs only

  // {"name","type","required","default" (when set),"description" (when not empty)}
  jsonv::Value ToJSON() const;
};

// A parameter list; none (JSON null) when the detail has no parameters.
using WdlParams = std::optional<std::vector<WdlParam>>;

enum class ParamKind { Input, Output };

// The parameters of `detail[member]` (an object from full key to type text)
// in the object's order; none when that is not an object with members.
// Inputs take their default from the type text and their description from
// `descriptions[full key].param_des`.
WdlParams BuildWdlParamsJson(const jsonv::Object& detail, std::string_view member, const jsonv::Object& descriptions,
                             ParamKind kind);

jsonv::Value ParamsToJSON(const WdlParams& params);

}  // namespace wdl
