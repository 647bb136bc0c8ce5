/*
 * Masks secrets in two kinds of text. A command line is split at whitespace and checked token by
 * token against a list of flag names; a JSON value is parsed, masked in place by a recursive walk
 * and written out again. Names are lowercased before they are compared, so the lists must hold
 * lowercase entries. No state is kept between calls.
 */
#include "history/sanitize.h"

#include <algorithm>
#include <array>
#include <vector>

#include "jsonv/json.h"
#include "text/text_util.h"

namespace history {
namespace {

constexpr std::array<std::string_view, 7> kSensitiveFlags = {
    "--token", "--password", "--passwd", "--secret", "--api-key", "--access-key", "--refresh-token"};
constexpr std::array<std::string_view, 2> kSensitiveCommands = {"auth login", "auth logout"};
// Spelled with underscores because IsSecretJSONKey turns dashes into underscores before the
// lookup; an entry with a dash would never match.
constexpr std::array<std::string_view, 8> kSecretKeys = {
    "token", "password", "passwd", "secret", "api_key", "access_key", "refresh_token", "pat"};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSpace(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsSpace(s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

template <size_t N>
bool Contains(const std::array<std::string_view, N>& set, std::string_view s) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

// Replaces secret members in place; true when anything was replaced.
bool MaskValue(jsonv::Value& v) {
  bool masked = false;
  if (v.is_object()) {
    for (auto& [key, member] : v.as_object().members()) {
      if (IsSecretJSONKey(key)) {
        member = jsonv::Value(std::string(kMask));
        masked = true;
      } else {
        // The recursive call stands left of || so that it runs even when an earlier member was
        // masked; the other way round, secrets nested in later members would stay in the value.
        masked = MaskValue(member) || masked;
      }
    }
  } else if (v.is_array()) {
    for (auto& item : v.as_array()) masked = MaskValue(item) || masked;
  }
  return masked;
}

}  // namespace

bool IsSensitiveFlag(std::string_view dashed_name) { return Contains(kSensitiveFlags, text::LowerASCII(dashed_name)); }

std::string SanitizeCommand(std::string_view command) {
  const auto tokens = Fields(command);
  if (tokens.empty()) return std::string(command);
  std::string out;
  auto emit = [&out](std::string_view t) {
    if (!out.empty()) out += ' ';
    out += t;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string_view tok = tokens[i];
    if (IsSensitiveFlag(tok)) {
      emit(tok);
      // A sensitive flag that ends the line has no value, so it is written without a mask.
      if (i + 1 < tokens.size()) {
        emit(kMask);
        ++i;
      }
      continue;
    }
    const size_t eq = tok.find('=');
    // The first '=' ends the name, so "--token=a=b" becomes "--token=****" with nothing of the
    // value left.
    if (eq != std::string_view::npos && eq > 0 && IsSensitiveFlag(tok.substr(0, eq))) {
      emit(text::LowerASCII(tok.substr(0, eq)) + "=" + std::string(kMask));
      continue;
    }
    emit(tok);
  }
  return out;
}

bool IsSensitiveCommand(std::string_view command) {
  const std::string lower = text::LowerASCII(command);
  // The tokens are views into `lower`, which must outlive them.
  auto tokens = Fields(lower);
  if (!tokens.empty() && tokens.front() == "vorn") tokens.erase(tokens.begin());
  if (tokens.empty()) return false;
  if (tokens.size() >= 2 && Contains(kSensitiveCommands, std::string(tokens[0]) + " " + std::string(tokens[1]))) {
    return true;
  }
  return Contains(kSensitiveCommands, tokens[0]);
}

bool IsSecretJSONKey(std::string_view key) {
  std::string k = text::LowerASCII(key);
  std::replace(k.begin(), k.end(), '-', '_');
  return Contains(kSecretKeys, k);
}

std::string MaskJSONSecrets(std::string_view text) {
  if (text.empty() || text == "-" || text.starts_with('@')) return std::string(text);
  auto parsed = jsonv::Parse(text, {.objects_as_records = true, .refuse_beyond_double = true});
  if (!parsed) return std::string(kMask);
  // Without a secret the caller's own text goes back, spacing included; only masked JSON is
  // rewritten.
  if (!MaskValue(*parsed)) return std::string(text);
  return jsonv::Write(*parsed, {.indent = false, .escape_html = false});
}

}  // namespace history
