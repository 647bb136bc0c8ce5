#pragma once
// The input and output parameters of a workflow: the WDL type texts of its
// detail read into shown types, required flags and defaults.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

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

// The most inputs one workflow's detail may declare, and the most text
// their names, rules and descriptions may hold, wherever they are read (a
// run, the info and parameter tables, a task's declarations). Real
// workflows declare hundreds to a few thousand inputs of a few hundred
// bytes; each input read takes a few hundred bytes of tables and payloads
// more than its text, and the tables copy its text several times.
inline constexpr size_t kMaxWorkflowInputs = 100000;
inline constexpr size_t kMaxWorkflowInputsText = size_t{16} << 20;
// The same for its outputs (names and rules), which the info payload and
// its table read: each output shown takes a few hundred bytes beside its
// text.
inline constexpr size_t kMaxWorkflowOutputs = 100000;
inline constexpr size_t kMaxWorkflowOutputsText = size_t{16} << 20;

// The inputs (full name → rule) and their descriptions (full name →
// {"param_des": text}; every entry counted), within both bounds: "too many
// inputs: more than 100000 in one workflow", "too large: the inputs of one
// workflow take more than 16 MiB". A rule or a description that is not a
// string counts the bytes of its JSON text.
tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& inputs, const jsonv::Object* descriptions);
// The same for a detail's `inputs` and `input_desc` (either may be absent).
tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& detail);
// A detail's inputs as above, then its `outputs` (full name → rule) within
// theirs: "too many outputs: more than 100000 in one workflow", "too large:
// the outputs of one workflow take more than 16 MiB".
tl::expected<void, std::string> CheckWorkflowDetail(const jsonv::Object& detail);
// Whether an error text reports inputs or outputs past those bounds.
bool IsDetailPastBounds(std::string_view error);

// For each member of `declared`, in its order, the value of the member of
// the same name in `given` (null for none; all null without `given`). The
// declared names are indexed and each member of `given` is looked up once,
// so the work and the memory follow the declarations, however many members
// `given` holds.
std::vector<const jsonv::Value*> ValuesByName(const jsonv::Object& declared, const jsonv::Object* given);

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
