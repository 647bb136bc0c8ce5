/*
 * Holds the text rules shared by image listings and details, as functions without state of their
 * own. The largest part reads the tools text: HandleImageTagsInfo parses it, collects the list of
 * each language, and tries a strict reading before a lenient one. JoinImageToolsShort builds the
 * short listing cell from that result. The rest cuts URLs and descriptions and turns codes and
 * sizes into display text.
 */
#include "image/text.h"

#include "data/values.h"
#include "jsonv/json.h"
#include "params/accessors.h"
#include "text/text_util.h"
#include "text/utf8.h"

namespace image {
namespace {

constexpr size_t kMaxDescriptionRunes = 100;
constexpr size_t kKeptDescriptionRunes = 97;

// A member of a tool entry: exact name first, then without regard to case.
const jsonv::Value* EntryMember(const jsonv::Object& o, std::string_view key) {
  // An exact match wins even when its value is null or of another type; "Name" is looked at only
  // if "name" is absent.
  const jsonv::Value* v = o.find(key);
  return v != nullptr ? v : o.find_ci(key);
}

std::string TextMember(const jsonv::Object& o, std::string_view key) {
  const jsonv::Value* v = EntryMember(o, key);
  return v != nullptr && v->is_string() ? v->as_string() : std::string();
}

// Each language's list, or none when the text is not an object of lists
// (null lists count as empty).
bool ForEachLanguage(const jsonv::Value& root, std::vector<std::pair<std::string, const jsonv::Array*>>& out) {
  // The collected pointers lead into `root`, which must outlive them. On false, `out` may already
  // hold some languages and is not to be used.
  if (!root.is_object()) return false;
  for (const auto* m : root.as_object().ordered()) {
    if (m->second.is_null()) continue;
    if (!m->second.is_array()) return false;
    out.emplace_back(m->first, &m->second.as_array());
  }
  return true;
}

// The strict reading: every item an object (or null); texts only.
bool ReadStrict(const std::vector<std::pair<std::string, const jsonv::Array*>>& langs, ToolsMap& out) {
  ToolsMap result;
  for (const auto& [lang, list] : langs) {
    std::vector<std::string> entries;
    for (const auto& item : *list) {
      if (item.is_null()) continue;  // an object without members: no name
      // One such item in any language rejects the whole strict reading, and the lenient one then
      // starts over for all languages.
      if (!item.is_object()) return false;
      const std::string name = TextMember(item.as_object(), "name");
      if (name.empty()) continue;
      entries.push_back(name + "==" + TextMember(item.as_object(), "version"));
    }
    if (!entries.empty()) result[lang] = std::move(entries);
  }
  // Set only after every list has passed, so a failed reading leaves `out` untouched.
  out = std::move(result);
  return true;
}

// The lenient reading: object items only, values in their text form.
ToolsMap ReadLenient(const std::vector<std::pair<std::string, const jsonv::Array*>>& langs) {
  ToolsMap result;
  for (const auto& [lang, list] : langs) {
    std::vector<std::string> entries;
    for (const auto& item : *list) {
      if (!item.is_object()) continue;
      const std::string name = params::StrFromMap(item.as_object(), "name");
      if (name.empty()) continue;
      entries.push_back(name + "==" + params::StrFromMap(item.as_object(), "version"));
    }
    if (!entries.empty()) result[lang] = std::move(entries);
  }
  return result;
}

}  // namespace

std::string StripFirstSegment(std::string_view s) {
  const size_t slash = s.find('/');
  return std::string(slash == std::string_view::npos ? s : s.substr(slash + 1));
}

std::string StripLastTag(std::string_view s) {
  const size_t colon = s.rfind(':');
  if (colon == std::string_view::npos) return std::string(s);
  const size_t slash = s.rfind('/');
  // A colon before the last slash belongs to a port. In "host:5000/lib/x" the colon is at 4 and
  // the slash at 9, so nothing is cut; "host:5000/lib/x:v1" has its last colon at 15 and loses
  // ":v1".
  if (slash != std::string_view::npos && slash > colon) return std::string(s);
  return std::string(s.substr(0, colon));
}

std::string ShortenDescription(std::string_view s) {
  size_t runes = 0;
  size_t cut = 0;  // byte offset after the 97th character
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    text::DecodeRune(s, i, &len);
    i += len;
    // The cut is noted in passing but used only once a 101st character turns up: 100 characters
    // stay whole, 101 become 97 plus three dots. Cutting at a character's end keeps multi-byte
    // characters intact.
    if (++runes == kKeptDescriptionRunes) cut = i;
    if (runes > kMaxDescriptionRunes) return std::string(s.substr(0, cut)) + "...";
  }
  return std::string(s);
}

ToolsMap HandleImageTagsInfo(std::string_view tools_text) {
  if (tools_text.empty()) return {};
  auto root = jsonv::Parse(tools_text);
  if (!root) return {};
  std::vector<std::pair<std::string, const jsonv::Array*>> langs;
  if (!ForEachLanguage(*root, langs)) return {};
  ToolsMap out;
  // A version that is a number does not fail the strict reading; it gives "name==" with nothing
  // after it. Only an item that is neither an object nor null leads to the lenient reading.
  if (ReadStrict(langs, out)) return out;
  return ReadLenient(langs);
}

std::string JoinImageToolsShort(const jsonv::Object& record, size_t n) {
  std::string out;
  size_t taken = 0;
  for (const auto& [lang, entries] : HandleImageTagsInfo(params::StrFromMap(record, "tools"))) {
    for (const auto& e : entries) {
      // Checked before an entry is added, so `n` of 0 gives an empty text. With three python and
      // four r entries and `n` of 5, the result holds all three python entries and the first two
      // of r.
      if (taken == n) return out;
      if (taken++ > 0) out += " ";
      out += e;
    }
  }
  return out;
}

std::string JoinPublicImageTags(const jsonv::Object& record) { return params::JoinTextItems(record, "tags", ","); }

std::string ImageSizeFromString(std::string_view s) {
  return data::BytesToHumanReadable(text::ParseLeadingInt(s).value_or(0));
}

std::string CodeText(const std::map<std::string, std::string>& m, const std::string& code) {
  auto it = m.find(code);
  // An unknown code gives an empty text instead of an error, which PrivateOrigin relies on to
  // choose its fallback.
  return it == m.end() ? std::string() : it->second;
}

}  // namespace image
