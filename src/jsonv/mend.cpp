// The library reader refuses what our own reader reads in its own way: ill-
// formed UTF-8 and lone surrogate escapes in strings (read as U+FFFD) and
// numbers beyond the largest double (read as infinities). It is handed a copy
// of the text with these mended, made only when there is something to mend.
#include <string>

#include "jsonv/number.h"
#include "jsonv/reader.h"
#include "jsonv/utf8.h"

namespace jsonv::detail {
namespace {

bool IsNumberByte(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Walks the text as the library reader lexes it (outside strings every byte
// stands but for numbers beyond the largest double; inside, escapes and
// well-formed sequences stand) and hands `out` the runs that stand and the
// replacements of the rest.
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
  size_t numbers = 0;  // the numbers passed so far
  while (p != end) {
    const auto u = static_cast<unsigned char>(*p);
    if (!in_string && IsNumberByte(*p)) {
      // A run of the bytes of numbers is one number only when the whole of
      // it is; any other run ("--1", "1e5e5", the "e" that ends true) stays
      // as it is, so that no mending makes a faulty text sound.
      const char* stop = p;
      while (stop != end && IsNumberByte(*stop)) ++stop;
      const auto length = static_cast<size_t>(stop - p);
      bool integer = true;
      if (ScanNumber(p, stop, integer) == stop) {
        // A whole number of fewer than 309 digits fits a double.
        if ((!integer || length > 308) && Overflowed(std::string_view(p, length))) {
          // A zero of the same length keeps the places the library reader's
          // errors name.
          out.Beyond(numbers, std::string_view(p, length));
          replace(p, length, "0e" + std::string(length - 2, '0'));
        }
        ++numbers;
      }
      p = stop;
    } else if (!in_string || u == '"') {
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
  void Beyond(size_t, std::string_view) {}
};

struct Copy {
  Mended& out;
  void Keep(const char* from, const char* to) { out.text.append(from, to); }
  void Put(std::string_view with) { out.text.append(with); }
  void Beyond(size_t number, std::string_view literal) { out.beyond.emplace_back(number, std::string(literal)); }
};

}  // namespace

std::optional<Mended> Mend(std::string_view text) {
  Measure m;
  Walk(text, m);
  if (!m.mended) return std::nullopt;
  // Made at its exact size: the copy is the text and two bytes for each
  // ill-formed byte, never a doubled buffer.
  Mended mended;
  mended.text.reserve(m.size);
  Copy c{mended};
  Walk(text, c);
  return mended;
}

}  // namespace jsonv::detail
