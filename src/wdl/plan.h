#pragma once
// The plan steps of workflow plan and the parameter rows of workflow
// check_parameter, both made from info payloads.
#include <optional>
#include <string>
#include <vector>

#include "jsonv/value.h"
#include "wdl/info.h"

namespace wdl {

inline constexpr const char* kNoSuchWdl = "No such wdl";

struct PlanStep {
  std::string step;  // "step1", "step2", ...
  std::string name;
  std::string wdl_name;
  std::string intro;
  std::string official_tag;
  std::string version;
  std::string tags;
  std::string description;

  // {"step","name","WDL_name","intro"} and, when not empty, "official_tag",
  // "version", "tags", "description".
  jsonv::Value ToJSON() const;
};

// The names in order: each `-n` value (not split), the pieces of `names_csv`
// split at ",", then the positional words; each trimmed, empty ones dropped,
// duplicates kept.
std::vector<std::string> CollectWdlNames(const std::vector<std::string>& name_values, const std::string& names_csv,
                                         const std::vector<std::string>& positional);

// A version as text: "" for none, text trimmed, a number in its shortest form.
std::string FormatWdlVersion(const jsonv::Value& version);

// Tags as one text: a list's non-empty, non-null elements joined by ",", a
// text trimmed and not split, "" for none.
std::string FormatWdlTags(const jsonv::Value& tags);

// The step of one requested name; `found` is null when the name was not found.
PlanStep BuildWdlPlanStep(const std::string& requested, const std::string& label, const InfoPayload* found);

// The steps of a plan payload ({"wdl_plan": [...]}) or of a list of steps;
// none when the value holds no step object.
std::optional<std::vector<PlanStep>> ExtractWdlPlanSteps(const jsonv::Value& data);

// One row of the parameter check, with the Chinese keys of its JSON form.
struct ParameterRow {
  std::string name;
  std::string type;
  std::string required;  // "必填" or "选填"
  std::string default_value;
  std::string description;

  // {"参数名","类型","必填/选填"} and, when not empty, "默认值", "说明".
  jsonv::Value ToJSON() const;
};

// One row per input, in the list's order; empty for none.
std::vector<ParameterRow> TranslateWdlParamsForAI(const WdlParams& inputs);

}  // namespace wdl
