/*
 * Splits, folds and parses text without changing its input: results are new values, or an empty
 * optional when a number or word does not fit. The splitters rest on the blank sets of the trim
 * helpers, and the Unicode case functions go through the shared UTF-8 decoder. ParseLeadingInt
 * finds where a number ends and leaves the conversion and the range check to ParseWholeInt.
 */
#include "text/text_util.h"

#include <utf8proc.h>

#include <charconv>
#include <vector>

#include "text/utf8.h"

namespace text {

std::vector<std::string> Fields(std::string_view s) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    if (size_t n = BlankAtFront(s.substr(i), Blanks::Unicode)) {
      if (i > start) words.emplace_back(s.substr(start, i - start));
      i += n;
      start = i;
    } else {
      // Stepping one byte into a longer character is harmless, as no continuation byte (0x80 to
      // 0xBF) starts a blank.
      ++i;
    }
  }
  if (start < s.size()) words.emplace_back(s.substr(start));
  return words;
}

std::string LowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

namespace {

// Every valid character through `map`; invalid bytes kept as they are.
std::string MapRunes(std::string_view s, utf8proc_int32_t (*map)(utf8proc_int32_t)) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    if (InvalidRune(cp, len)) {
      // Copied raw, since AppendRune would turn the byte into the three bytes of U+FFFD.
      out.push_back(s[i]);
    } else {
      AppendRune(out, static_cast<char32_t>(map(static_cast<utf8proc_int32_t>(cp))));
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string LowerUnicode(std::string_view s) { return MapRunes(s, utf8proc_tolower); }

std::string UpperUnicode(std::string_view s) { return MapRunes(s, utf8proc_toupper); }

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la = 0;
    size_t lb = 0;
    const char32_t ca = DecodeRune(a, i, &la);
    const char32_t cb = DecodeRune(b, j, &lb);
    i += la;
    j += lb;
    if (ca == cb) continue;
    const auto x = static_cast<utf8proc_int32_t>(ca);
    const auto y = static_cast<utf8proc_int32_t>(cb);
    // One matching case is enough: final sigma (U+03C2) and sigma (U+03C3) differ in lower case
    // but share the capital U+03A3.
    if (utf8proc_tolower(x) != utf8proc_tolower(y) && utf8proc_toupper(x) != utf8proc_toupper(y)) return false;
  }
  // The loop stops at the end of the shorter text, so "ab" and "abc" are told apart here.
  return i == a.size() && j == b.size();
}

std::optional<bool> ParseBoolWord(std::string_view s) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") return true;
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") return false;
  return std::nullopt;
}

std::optional<long long> ParseLeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' || s[i] == '\v' || s[i] == '\f')) ++i;
  s.remove_prefix(i);
  size_t start = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  size_t end = start;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
  if (end == start) return std::nullopt;
  // For "-15s", start is 1 and end is 3, so "-15" goes on with its sign.
  return ParseWholeInt(s.substr(0, end));
}

std::optional<long long> ParseWholeInt(std::string_view s) {
  // std::from_chars accepts a leading minus but no plus, so the plus is taken off first. A second
  // sign is refused, or "+-5" would read as -5.
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) return std::nullopt;
  }
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // A successful parse is not enough: "15s" yields 15 but stops before the end.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::vector<std::string> SplitCommaValues(const std::vector<std::string>& list) {
  if (list.empty()) return list;
  std::vector<std::string> out;
  for (const auto& element : list) {
    std::string_view rest = element;
    while (true) {
      size_t comma = rest.find(',');
      std::string piece(TrimSpace(rest.substr(0, comma)));
      if (!piece.empty()) out.push_back(std::move(piece));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return out;
}

std::string CleanSlashPath(std::string_view p) {
  const bool absolute = !p.empty() && p.front() == '/';
  std::vector<std::string_view> stack;
  std::string_view rest = p;
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view elem = rest.substr(0, slash);
    if (elem.empty() || elem == ".") {
      // skipped
    } else if (elem == "..") {
      // A ".." gets onto the stack just in a relative path, and there it must not cancel another
      // one: "../../x" stays as it is, while "a/../b" becomes "b".
      if (!stack.empty() && stack.back() != "..") {
        stack.pop_back();
      } else if (!absolute) {
        stack.push_back(elem);
      }
    } else {
      stack.push_back(elem);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i > 0 || absolute) out += '/';
    out += stack[i];
  }
  if (out.empty()) return absolute ? "/" : ".";
  return out;
}

std::string SlashPathDir(std::string_view p) {
  const size_t slash = p.rfind('/');
  // The last slash stays in the cut, so "/f" gives "/" and not an empty path, which would clean to
  // ".".
  return CleanSlashPath(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1));
}

}  // namespace text
