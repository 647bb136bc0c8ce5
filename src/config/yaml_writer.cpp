// Our own writer: yaml-cpp's emitter chooses its own quoting and layout, and
// the file's form (key order, "" for empty texts, [] and {} for empty
// collections, null for an absent expiry) is fixed.
#include "config/yaml_writer.h"

#include <cstdio>
#include <string>
#include <variant>

#include "config/config_keys.h"
#include "text/text_util.h"

namespace config {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Texts that a YAML reader could take for null, a boolean, a number (any base,
// sexagesimal, .inf, .nan) or a timestamp. Anything starting like a number and
// made only of number-ish characters counts, which over-quotes a little and
// never under-quotes.
bool LooksTyped(std::string_view s) {
  if (s.empty()) return true;
  static const char* const kWords[] = {"~", "null", "true", "false", "yes", "no", "on",
                                       "off", "y", "n", "=", "<<", ".inf", ".nan"};
  std::string lower = text::LowerASCII(s);
  for (const char* w : kWords)
    if (lower == w) return true;
  char first = s[0];
  if (!(IsDigit(first) || first == '+' || first == '-' || first == '.')) return false;
  bool digit = false;
  for (char c : s) {
    if (IsDigit(c)) digit = true;
    else if (!(IsAlpha(c) || c == '_' || c == '.' || c == ':' || c == '+' || c == '-' || c == ' ' || c == '\t'))
      return false;
  }
  return digit || lower.find("inf") != std::string::npos || lower.find("nan") != std::string::npos;
}

// Control characters and the characters YAML treats as line breaks or a byte-order mark.
bool NeedsEscapes(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) return true;
    if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9))
      return true;
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB &&
        static_cast<unsigned char>(s[i + 2]) == 0xBF)
      return true;
  }
  return false;
}

// Whether a plain scalar could be misread: indicators at the start, blanks at
// either end, comments, "key: value" separators and flow or quote characters.
bool NeedsQuotes(std::string_view s) {
  static constexpr std::string_view kLeading = "-?:,[]{}#&*!|>'\"%@` \t";
  if (kLeading.find(s.front()) != std::string_view::npos) return true;
  if (s.back() == ' ' || s.back() == '\t' || s.back() == ':') return true;
  static constexpr std::string_view kInside = "#,[]{}'\"`";
  if (s.find_first_of(kInside) != std::string_view::npos) return true;
  if (s.find(": ") != std::string_view::npos || s.find(":\t") != std::string_view::npos) return true;
  return false;
}

std::string DoubleQuoted(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\t': out += "\\t"; continue;
      case '\r': out += "\\r"; continue;
      case 0: out += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x85) {
      out += "\\u0085";
      i += 1;
    } else if (c == 0xE2 && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBB &&
               static_cast<unsigned char>(s[i + 2]) == 0xBF) {
      out += "\\uFEFF";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string SingleQuoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

void Line(std::string& out, std::string_view key, const std::string& value) {
  out.append(key).append(": ").append(value).append("\n");
}

}  // namespace

std::string YAMLScalar(std::string_view text) {
  if (NeedsEscapes(text) || LooksTyped(text)) return DoubleQuoted(text);
  if (NeedsQuotes(text)) return SingleQuoted(text);
  return std::string(text);
}

std::string EncodeYAML(const Config& c) {
  std::string out;
  struct Visit {
    std::string& out;
    const Config& c;
    std::string_view key;
    void operator()(std::int64_t Config::*f) const { Line(out, key, std::to_string(c.*f)); }
    void operator()(bool Config::*f) const { Line(out, key, c.*f ? "true" : "false"); }
    void operator()(std::string Config::*f) const { Line(out, key, YAMLScalar(c.*f)); }
    void operator()(std::optional<std::string> Config::*f) const {
      Line(out, key, c.*f ? YAMLScalar(*(c.*f)) : "null");
    }
    void operator()(std::vector<std::string> Config::*f) const {
      if ((c.*f).empty()) return Line(out, key, "[]");
      out.append(key).append(":\n");
      for (const auto& item : c.*f) out.append("  - ").append(YAMLScalar(item)).append("\n");
    }
    void operator()(std::map<std::string, std::string> Config::*f) const {
      if ((c.*f).empty()) return Line(out, key, "{}");
      out.append(key).append(":\n");
      for (const auto& [name, value] : c.*f) {
        out.append("  ").append(YAMLScalar(name)).append(": ").append(YAMLScalar(value)).append("\n");
      }
    }
  };
  for (const KeyInfo& key : Keys()) {
    if (key.saved) std::visit(Visit{out, c, key.name}, key.field);
  }
  return out;
}

}  // namespace config
