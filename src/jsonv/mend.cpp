// The library reader refuses ill-formed UTF-8 and lone surrogate escapes in
// strings, which our own reader reads as U+FFFD: it is handed a copy of the
// text with these mended, made only when there is something to mend.
#include "jsonv/reader.h"
#include "jsonv/utf8.h"

namespace jsonv::detail {
namespace {

// Walks the text as the library reader lexes it (outside strings every byte
// stands; inside, escapes and well-formed sequences stand) and hands `out`
// the runs that stand and the replacements of the rest.
template <typename Out>
void Walk(std::string_view text, Out& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  auto replace = [&](const char* at, size_t length, std::string_view with) {
    out.Keep(run, at);
    out.Put(with);
    p = run = at + length;
  };
  bool in_string = false;
  while (p != end) {
    const auto u = static_cast<unsigned char>(*p);
    if (!in_string || u == '"') {
      in_string = in_string != (u == '"');
      ++p;
    } else if (u == '\\') {
      unsigned cp = 0, low = 0;
      if (end - p < 6 || p[1] != 'u' || !Hex4(p + 2, cp)) {
        p += end - p >= 2 ? 2 : 1;  // another escape (or a bad one, which the reader refuses)
      } else if (IsHighSurrogate(cp) && LowSurrogateEscapeAt(p + 6, end, low)) {
        p += 12;
      } else if (IsHighSurrogate(cp) || IsLowSurrogate(cp)) {
        replace(p, 6, "\\ufffd");
      } else {
        p += 6;
      }
    } else if (u >= 0x80) {
      const size_t n = UTF8Length(p, end);
      if (n == 0) {
        replace(p, 1, kReplacement);
      } else {
        p += n;
      }
    } else {
      ++p;
    }
  }
  out.Keep(run, end);
}

struct Measure {
  size_t size = 0;
  bool mended = false;
  void Keep(const char* from, const char* to) { size += static_cast<size_t>(to - from); }
  void Put(std::string_view with) {
    size += with.size();
    mended = true;
  }
};

struct Copy {
  std::string& out;
  void Keep(const char* from, const char* to) { out.append(from, to); }
  void Put(std::string_view with) { out.append(with); }
};

}  // namespace

std::optional<std::string> MendStrings(std::string_view text) {
  Measure m;
  Walk(text, m);
  if (!m.mended) return std::nullopt;
  // Made at its exact size: the copy is the text and two bytes for each
  // ill-formed byte, never a doubled buffer.
  std::string mended;
  mended.reserve(m.size);
  Copy c{mended};
  Walk(text, c);
  return mended;
}

}  // namespace jsonv::detail
