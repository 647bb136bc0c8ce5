#include "wdl/params.h"

#include <unordered_map>

#include "jsonv/json.h"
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

constexpr std::string_view kTooMany = "too many ";
constexpr std::string_view kTooLarge = "too large: the ";
constexpr std::string_view kPastBounds[] = {"too many inputs: more than ", "too many outputs: more than ",
                                            "too large: the inputs of one workflow take more than ",
                                            "too large: the outputs of one workflow take more than "};

// The bytes `v` holds, counted up to `most` (more reads as most + 1): a
// string's own, any other value's JSON text as the output writes it (a
// number beyond the largest double as the text it came as), written into
// `scratch` only as far as that.
size_t TextSize(const jsonv::Value* v, size_t most, std::string& scratch) {
  if (v == nullptr) return 0;
  if (v->is_string()) return v->as_string().size();
  scratch.clear();
  if (!jsonv::WriteTo(scratch, *v, {.beyond_double_as_received = true, .max_size = most})) return most + 1;
  return scratch.size();
}

const jsonv::Object* ObjectAt(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = o.find(key);
  return v != nullptr && v->is_object() ? &v->as_object() : nullptr;
}

// The parameters (full name → rule) and the descriptions of `kind`
// ("inputs" or "outputs") within `most` of them and `most_text` bytes.
tl::expected<void, std::string> CheckParams(const jsonv::Object& params, const jsonv::Object* descriptions,
                                            std::string_view kind, size_t most, size_t most_text) {
  if (params.size() > most) {
    return tl::unexpected(std::string(kTooMany) + std::string(kind) + ": more than " + std::to_string(most) +
                          " in one workflow");
  }
  size_t text = 0;
  std::string scratch;
  auto add = [&](size_t n, const jsonv::Value* v) {
    text += n;
    if (text <= most_text) text += TextSize(v, most_text - text, scratch);
    return text <= most_text;
  };
  bool within = true;
  for (const auto& [name, rule] : params.members()) {
    if (!(within = add(name.size(), &rule))) break;
  }
  if (within && descriptions != nullptr) {
    for (const auto& [name, d] : descriptions->members()) {
      if (!d.is_object()) continue;
      if (!(within = add(0, d.as_object().find("param_des")))) break;
    }
  }
  if (!within) {
    return tl::unexpected(std::string(kTooLarge) + std::string(kind) + " of one workflow take more than " +
                          std::to_string(most_text >> 20) + " MiB");
  }
  return {};
}

}  // namespace

tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& inputs, const jsonv::Object* descriptions) {
  return CheckParams(inputs, descriptions, "inputs", kMaxWorkflowInputs, kMaxWorkflowInputsText);
}

tl::expected<void, std::string> CheckWorkflowInputs(const jsonv::Object& detail) {
  const jsonv::Object* inputs = ObjectAt(detail, "inputs");
  if (inputs == nullptr) return {};
  return CheckWorkflowInputs(*inputs, ObjectAt(detail, "input_desc"));
}

tl::expected<void, std::string> CheckWorkflowDetail(const jsonv::Object& detail) {
  if (auto inputs = CheckWorkflowInputs(detail); !inputs) return inputs;
  const jsonv::Object* outputs = ObjectAt(detail, "outputs");
  if (outputs == nullptr) return {};
  return CheckParams(*outputs, nullptr, "outputs", kMaxWorkflowOutputs, kMaxWorkflowOutputsText);
}

bool IsDetailPastBounds(std::string_view error) {
  for (std::string_view words : kPastBounds) {
    if (error.find(words) != std::string_view::npos) return true;
  }
  return false;
}

std::vector<const jsonv::Value*> ValuesByName(const jsonv::Object& declared, const jsonv::Object* given) {
  std::vector<const jsonv::Value*> out(declared.size(), nullptr);
  if (given == nullptr || given->empty()) return out;
  // Each name at its first place; a name declared again takes that place's value.
  std::unordered_map<std::string_view, size_t, platform::KeyedTextHash> first;
  first.reserve(declared.size());
  const auto& members = declared.members();
  for (size_t i = 0; i < members.size(); ++i) first.emplace(members[i].first, i);
  for (const auto& [name, v] : given->members()) {
    if (auto at = first.find(name); at != first.end() && out[at->second] == nullptr) out[at->second] = &v;
  }
  for (size_t i = 0; i < members.size(); ++i) out[i] = out[first.find(members[i].first)->second];
  return out;
}

WdlParams BuildWdlParamsJson(const jsonv::Object& detail, std::string_view member, const jsonv::Object& descriptions,
                             ParamKind kind) {
  const jsonv::Value* v = detail.find(member);
  if (v == nullptr || !v->is_object() || v->as_object().empty()) return std::nullopt;
  const jsonv::Object& declared = v->as_object();
  const std::vector<const jsonv::Value*> described =
      ValuesByName(declared, kind == ParamKind::Input ? &descriptions : nullptr);
  std::vector<WdlParam> out;
  out.reserve(declared.size());
  for (size_t i = 0; i < declared.size(); ++i) {
    const auto& [key, value] = declared.members()[i];
    const std::string type_text = value.is_string() ? value.as_string() : ValueText(value);
    const WdlTypeParse parsed = ParseWdlType(type_text, key);
    WdlParam param;
    const size_t dot = key.rfind('.');
    param.name = dot == std::string::npos ? key : key.substr(dot + 1);
    param.type = GetWdlTypeStr(parsed);
    param.required = parsed.required;
    if (kind == ParamKind::Input) {
      if (!parsed.def.empty()) param.default_value = parsed.def;
      if (const jsonv::Value* d = described[i]; d != nullptr && d->is_object()) {
        param.description = params::StrFromMap(d->as_object(), "param_des");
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
