#include "wdl/params.h"

#include <unordered_map>

#include "output/text_form.h"
#include "params/accessors.h"
#include "params/text.h"
#include "platform/keyed_hash.h"
#include "text/text_util.h"

namespace wdl {
namespace {

// The type texts are read by hand rather than with std::regex: its matcher
// recurses once per character, and a long text from the server would run it
// off the stack. Each reader follows one pattern of the common syntax, with
// \b an ASCII word boundary and \s one of blank, tab, form feed, CR, LF.

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsWordChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

// ^[a-zA-Z]+ : the length of the leading letters.
size_t LeadingLetters(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsLetter(s[n])) ++n;
  return n;
}

// \bArray\b anywhere.
bool HasArrayWord(std::string_view s) {
  constexpr std::string_view kWord = "Array";
  for (size_t p = s.find(kWord); p != std::string_view::npos; p = s.find(kWord, p + 1)) {
    const bool before = p == 0 || !IsWordChar(s[p - 1]);
    const bool after = p + kWord.size() == s.size() || !IsWordChar(s[p + kWord.size()]);
    if (before && after) return true;
  }
  return false;
}

// ^\[([a-zA-Z?]+)\] (depth 1) or ^\[\[([a-zA-Z?]+)\]\] (depth 2): the length
// of the match and the captured text.
std::optional<std::pair<size_t, std::string>> LeadingItem(std::string_view s, size_t depth) {
  size_t i = 0;
  for (size_t d = 0; d < depth; ++d, ++i) {
    if (i >= s.size() || s[i] != '[') return std::nullopt;
  }
  const size_t start = i;
  while (i < s.size() && (IsLetter(s[i]) || s[i] == '?')) ++i;
  if (i == start) return std::nullopt;
  const size_t end = i;
  for (size_t d = 0; d < depth; ++d, ++i) {
    if (i >= s.size() || s[i] != ']') return std::nullopt;
  }
  return std::make_pair(i, std::string(s.substr(start, end - start)));
}

// The capture of the first match of default\s*=\s*([^)]+), trimmed.
std::optional<std::string> DefaultValue(std::string_view s) {
  constexpr std::string_view kWord = "default";
  for (size_t p = s.find(kWord); p != std::string_view::npos; p = s.find(kWord, p + 1)) {
    size_t i = p + kWord.size();
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i >= s.size() || s[i] != '=') continue;
    ++i;
    // The blanks after "=" and the value are one run of characters other
    // than ")"; the match needs at least one of them.
    size_t end = i;
    while (end < s.size() && s[end] != ')') ++end;
    if (end == i) continue;
    return std::string(text::TrimSpace(s.substr(i, end - i)));
  }
  return std::nullopt;
}

}  // namespace

std::string ValueText(const jsonv::Value& v) { return output::DefaultText(v); }

WdlTypeParse ParseWdlType(std::string_view type_text, std::string_view key) {
  WdlTypeParse p;
  p.target_key = std::string(key);
  std::string rest(type_text);

  if (size_t n = LeadingLetters(rest); n > 0) {
    p.type_str = rest.substr(0, n);
    rest.erase(0, n);
  }
  if (HasArrayWord(rest)) {
    p.deep_type = "Array";
    rest.erase(rest.find("Array"), 5);
  }
  if (auto item = LeadingItem(rest, p.deep_type == "Array" ? 2 : 1)) {
    p.item_type = item->second;
    if (!p.item_type.empty() && p.item_type.back() == '?') p.item_type.pop_back();
    rest.erase(0, item->first);
  }
  if (!rest.empty() && rest.front() == '?') {
    p.required = false;
    rest.erase(0, 1);
  } else {
    p.required = true;
  }
  if (auto def = DefaultValue(rest)) p.def = *def;
  if (p.type_str == "Array" && p.item_type.empty()) p.type_str = "Map";
  return p;
}

std::string GetWdlTypeStr(const WdlTypeParse& p) {
  if (!p.deep_type.empty()) return "Array[Array[" + p.item_type + "]]";
  if (p.type_str == "Array") return "Array[" + p.item_type + "]";
  return p.type_str;
}

jsonv::Value WdlParam::ToJSON() const {
  jsonv::Object o = jsonv::Object::Record();
  o.set("name", name);
  o.set("type", type);
  o.set("required", required);
  if (default_value) o.set("default", *default_value);
  o.set_omitempty("description", description);
  return o;
}

namespace {

constexpr std::string_view kTooManyInputs = "too many inputs: more than ";
constexpr std::string_view kInputsTooLarge = "too large: the inputs of one workflow take more than ";

size_t TextSize(const jsonv::Value* v) { return v != nullptr && v->is_string() ? v->as_string().size() : 0; }

const jsonv::Object* ObjectAt(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr && v->is_object() ? &v->as_object() : nullptr;
}

}  // namespace

tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& inputs, const jsonv::Object* descriptions) {
  if (inputs.size() > kMaxWorkflowInputs) {
    return tl::unexpected(std::string(kTooManyInputs) + std::to_string(kMaxWorkflowInputs) + " in one workflow");
  }
  size_t text = 0;
  for (const auto& [name, rule] : inputs.members()) text += name.size() + TextSize(&rule);
  if (descriptions != nullptr) {
    for (const auto& [name, d] : descriptions->members()) {
      if (d.is_object()) text += TextSize(d.as_object().find("param_des"));
    }
  }
  if (text > kMaxWorkflowInputsText) {
    return tl::unexpected(std::string(kInputsTooLarge) + std::to_string(kMaxWorkflowInputsText >> 20) + " MiB");
  }
  return {};
}

tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& detail) {
  const jsonv::Object* inputs = ObjectAt(detail, "inputs");
  if (inputs == nullptr) return {};
  return CheckWorkflowInputs(*inputs, ObjectAt(detail, "input_desc"));
}

bool IsTooManyInputs(std::string_view error) {
  return error.find(kTooManyInputs) != std::string_view::npos || error.find(kInputsTooLarge) != std::string_view::npos;
}

WdlParams BuildWdlParamsJson(const jsonv::Object& detail, std::string_view member, const jsonv::Object& descriptions,
                             ParamKind kind) {
  const jsonv::Value* v = detail.find(member);
  if (v == nullptr || !v->is_object() || v->as_object().empty()) return std::nullopt;
  // The descriptions by name, looked up once for each input.
  std::unordered_map<std::string_view, const jsonv::Value*, platform::KeyedTextHash> described;
  if (kind == ParamKind::Input) {
    described.reserve(descriptions.size());
    for (const auto& [key, d] : descriptions.members()) described.emplace(key, &d);
  }
  std::vector<WdlParam> out;
  out.reserve(v->as_object().size());
  for (const auto& [key, value] : v->as_object().members()) {
    const std::string type_text = value.is_string() ? value.as_string() : ValueText(value);
    const WdlTypeParse parsed = ParseWdlType(type_text, key);
    WdlParam param;
    const size_t dot = key.rfind('.');
    param.name = dot == std::string::npos ? key : key.substr(dot + 1);
    param.type = GetWdlTypeStr(parsed);
    param.required = parsed.required;
    if (kind == ParamKind::Input) {
      if (!parsed.def.empty()) param.default_value = parsed.def;
      if (auto d = described.find(key); d != described.end() && d->second->is_object()) {
        param.description = params::StrFromMap(d->second->as_object(), "param_des");
      }
    }
    out.push_back(std::move(param));
  }
  return out;
}

jsonv::Value ParamsToJSON(const WdlParams& params) {
  if (!params) return nullptr;
  jsonv::Array a;
  for (const auto& p : *params) a.push_back(p.ToJSON());
  return a;
}

}  // namespace wdl
