#include "output/width.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <utf8proc.h>

#include "output/east_asian_ambiguous.h"
#include "platform/console.h"
#include "text/sanitize.h"
#include "text/utf8.h"

namespace output {
namespace {

using text::AppendRune;
using text::DecodeRune;

std::atomic<bool> g_table_ambiguous_wide{false};

// Length in bytes of the terminal escape sequence starting at s[i] (an ESC):
// CSI ("ESC [" ... final byte 0x40-0x7E), OSC ("ESC ]" ... BEL or ESC \),
// otherwise ESC and one more byte.
size_t EscapeLength(std::string_view s, size_t i) {
  size_t j = i + 1;
  if (j >= s.size()) return 1;
  if (s[j] == '[') {
    for (++j; j < s.size(); ++j) {
      auto c = static_cast<unsigned char>(s[j]);
      if (c >= 0x40 && c <= 0x7E) return j + 1 - i;
    }
    return s.size() - i;
  }
  if (s[j] == ']') {
    for (++j; j < s.size(); ++j) {
      if (s[j] == '\a') return j + 1 - i;
      if (s[j] == '\x1b' && j + 1 < s.size() && s[j + 1] == '\\') return j + 2 - i;
    }
    return s.size() - i;
  }
  // ESC and one more printable character; a lone ESC before anything else
  // (another ESC, a control character, part of a multi-byte character), so
  // the text after it is measured the same wherever it is cut.
  const auto next = static_cast<unsigned char>(s[j]);
  return next >= 0x20 && next <= 0x7E ? 2 : 1;
}

// A printable ASCII character or a CJK unified ideograph: one code point
// that is a cluster of its own between two such characters, one or two
// cells wide.
bool PlainRune(char32_t cp) { return (cp >= 0x20 && cp <= 0x7E) || (cp >= 0x4E00 && cp <= 0x9FFF); }

bool StartsWithAny(const char* v) {
  std::string_view s(v);
  return s.starts_with("ja") || s.starts_with("ko") || s.starts_with("zh");
}

}  // namespace

void SetTableAmbiguousWide(bool wide) { g_table_ambiguous_wide.store(wide); }
bool TableAmbiguousWide() { return g_table_ambiguous_wide.load(); }

bool LocaleIsEastAsian(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v != nullptr && *v != '\0') return StartsWithAny(v);
  }
  return false;
}

bool LocaleAmbiguousWide() {
  // Where consoles have code pages, the one found at start-up decides.
  static const bool wide = platform::StartupCodePageAmbiguousWide().value_or(
      LocaleIsEastAsian(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG")));
  return wide;
}

int RuneWidth(char32_t cp, bool ambiguous_wide) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;
  if (cp >= 0x2500 && cp <= 0x259F) return 1;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
  if (w <= 0) return 0;
  if (w >= 2) return 2;  // wide already: the ambiguous table cannot widen it further
  return ambiguous_wide && IsEastAsianAmbiguous(cp) ? 2 : 1;
}

namespace detail {

int MeasureWidth(std::string_view s, bool ambiguous_wide, bool shortcuts) {
  // Printable ASCII alone: one column a byte, every byte its own cluster.
  if (shortcuts && text::PrintableASCII(s)) return static_cast<int>(s.size());
  int total = 0;
  int cluster_width = 0;  // width of the current cluster's first non-zero character
  utf8proc_int32_t state = 0;
  char32_t prev = 0;
  bool have_prev = false;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b') {
      i += EscapeLength(s, i);
      continue;
    }
    // Two plain characters in a row (printable ASCII, CJK ideographs) always
    // part two one-cell or two-cell clusters, and nothing before the second
    // changes how the text after it breaks: measured here without utf8proc,
    // whose calls are most of the cost of a mostly plain table, and its
    // state started afresh from the second.
    if (shortcuts && have_prev && PlainRune(prev)) {
      const auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x20 && b <= 0x7E) {
        total += cluster_width;
        cluster_width = 1;
        state = 0;
        prev = b;
        ++i;
        continue;
      }
    }
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    i += len;
    bool boundary;
    if (shortcuts && have_prev && PlainRune(prev) && PlainRune(cp)) {
      boundary = true;
      state = 0;
    } else {
      boundary = !have_prev || utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(prev),
                                                                 static_cast<utf8proc_int32_t>(cp), &state);
    }
    if (boundary) {
      total += cluster_width;
      cluster_width = 0;
    }
    if (cluster_width == 0) cluster_width = RuneWidth(cp, ambiguous_wide);
    prev = cp;
    have_prev = true;
  }
  return total + cluster_width;
}

}  // namespace detail

int StringWidth(std::string_view s, bool ambiguous_wide) { return detail::MeasureWidth(s, ambiguous_wide, true); }

std::string CutToWidth(std::string_view s, int width, bool ambiguous_wide) {
  std::string out;
  if (width <= 0) return out;
  int sum = 0;
  bool cut = false;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b') {
      size_t n = EscapeLength(s, i);
      out.append(s.substr(i, n));
      i += n;
      continue;
    }
    size_t len = 0;
    char32_t cp = DecodeRune(s, i, &len);
    if (!cut) {
      int w = RuneWidth(cp, ambiguous_wide);
      if (sum + w > width) {
        cut = true;
      } else {
        sum += w;
        out.append(s.substr(i, len));
      }
    }
    i += len;
  }
  return out;
}


}  // namespace output
