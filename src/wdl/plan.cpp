/*
 * Turns workflow info payloads into plan steps and parameter rows, and reads plan steps back out
 * of JSON. BuildWdlPlanStep makes one step from a requested name and its payload, flattening
 * version and tags to text with the two Format functions. PlanStep::ToJSON writes the keys that
 * ExtractWdlPlanSteps later reads, so a renamed key has to change in both. The functions share no
 * state and make no requests.
 */
#include "wdl/plan.h"

#include "params/accessors.h"
#include "text/text_util.h"

namespace wdl {
namespace {

using params::StrFromMap;

std::string Trimmed(std::string_view s) { return std::string(text::TrimSpace(s)); }


// Emptiness is tested after trimming, so a piece of blanks only adds nothing.
void AppendTrimmed(std::vector<std::string>& out, std::string_view s) {
  if (std::string t = Trimmed(s); !t.empty()) out.push_back(std::move(t));
}

}  // namespace

jsonv::Value PlanStep::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("step", step);
  o.set("name", name);
  o.set("WDL_name", wdl_name);
  o.set("intro", intro);
  o.set_omitempty("official_tag", official_tag);
  o.set_omitempty("version", version);
  o.set_omitempty("tags", tags);
  o.set_omitempty("description", description);
  return o;
}

std::vector<std::string> CollectWdlNames(const std::vector<std::string>& name_values, const std::string& names_csv,
                                         const std::vector<std::string>& positional) {
  std::vector<std::string> out;
  for (const auto& n : name_values) AppendTrimmed(out, n);
  // For "a, b" the first round finds the comma at 1 and takes "a"; the second starts at 2, finds
  // none, takes " b" to the end and stops. After a trailing comma `start` equals the size, which
  // substr still accepts, giving an empty piece. An empty list runs one round and adds nothing.
  for (size_t start = 0;;) {
    const size_t comma = names_csv.find(',', start);
    const size_t len = comma == std::string::npos ? std::string::npos : comma - start;
    AppendTrimmed(out, std::string_view(names_csv).substr(start, len));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const auto& a : positional) AppendTrimmed(out, a);
  return out;
}

std::string FormatWdlVersion(const jsonv::Value& version) {
  if (version.is_null()) return "";
  return Trimmed(ValueText(version));
}

std::string FormatWdlTags(const jsonv::Value& tags) {
  if (tags.is_null()) return "";
  if (!tags.is_array()) return Trimmed(ValueText(tags));
  std::string out;
  for (const auto& t : tags.as_array()) {
    if (t.is_null()) continue;
    std::string s = Trimmed(ValueText(t));
    if (s.empty()) continue;
    // The comma depends on what is already written, not on the position, so skipped elements leave
    // no stray separator: [null, " a ", "", "b"] gives "a,b".
    if (!out.empty()) out += ",";
    out += s;
  }
  return out;
}

PlanStep BuildWdlPlanStep(const std::string& requested, const std::string& label, const InfoPayload* found) {
  PlanStep s;
  s.step = label;
  // A payload with a blank name counts as not found. The null test has to stay first, because the
  // second test reads through the pointer.
  if (found == nullptr || text::TrimSpace(found->name).empty()) {
    s.name = s.wdl_name = requested;
    s.intro = kNoSuchWdl;
    return s;
  }
  s.name = s.wdl_name = found->name;
  s.intro = Trimmed(found->description);
  // A found workflow without a description shows the requested name as its intro, which keeps it
  // apart from the kNoSuchWdl text. The `description` field below keeps its untrimmed form.
  if (s.intro.empty()) s.intro = requested;
  s.official_tag = found->official_tag;
  s.version = FormatWdlVersion(found->version);
  s.tags = FormatWdlTags(found->tags);
  s.description = found->description;
  return s;
}

std::optional<std::vector<PlanStep>> ExtractWdlPlanSteps(const jsonv::Value& data) {
  if (data.is_object()) {
    const jsonv::Value* plan = data.as_object().find("wdl_plan");
    if (plan == nullptr) return std::nullopt;
    // The value under "wdl_plan" goes through the same function, so it may be a list or another
    // object wrapping one.
    return ExtractWdlPlanSteps(*plan);
  }
  if (!data.is_array()) return std::nullopt;
  std::vector<PlanStep> steps;
  for (const auto& v : data.as_array()) {
    if (!v.is_object()) continue;
    const jsonv::Object& o = v.as_object();
    PlanStep s;
    s.step = StrFromMap(o, "step");
    s.wdl_name = StrFromMap(o, "WDL_name");
    s.intro = StrFromMap(o, "intro");
    s.official_tag = StrFromMap(o, "official_tag");
    s.version = StrFromMap(o, "version");
    s.tags = StrFromMap(o, "tags");
    s.description = StrFromMap(o, "description");
    s.name = StrFromMap(o, "name");
    // A name of blanks only is replaced by WDL_name, and becomes "" when that is blank too.
    if (text::TrimSpace(s.name).empty()) s.name = text::TrimSpace(s.wdl_name).empty() ? "" : s.wdl_name;
    steps.push_back(std::move(s));
  }
  // An empty list and a list without objects both end here, so a returned vector holds at least
  // one step.
  if (steps.empty()) return std::nullopt;
  return steps;
}

jsonv::Value ParameterRow::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("参数名", name);
  o.set("类型", type);
  o.set("必填/选填", required);
  o.set_omitempty("默认值", default_value);
  o.set_omitempty("说明", description);
  return o;
}

std::vector<ParameterRow> TranslateWdlParamsForAI(const WdlParams& inputs) {
  std::vector<ParameterRow> rows;
  if (!inputs) return rows;
  for (const auto& p : *inputs) {
    // An absent default becomes "", which ToJSON then leaves out; a default that is itself ""
    // therefore looks the same as none.
    rows.push_back({.name = p.name,
                    .type = p.type,
                    .required = p.required ? "必填" : "选填",
                    .default_value = p.default_value.value_or(""),
                    .description = p.description});
  }
  return rows;
}

}  // namespace wdl
