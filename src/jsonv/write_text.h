#pragma once
// The writer's text, made by the same code for every place it goes: a
// string that may not pass a size (write.cpp) or chunks handed on as they
// fill (chunk_writer.cpp). `Out` is either of those; it has
//   put(c), append(p, n), fill(n, c)  the text, in order;
//   expect(n)   room for about n more bytes may be made at once;
//   room()      the bytes it takes before it is over (SIZE_MAX: no bound);
//   over()      past its bound, or its sink refused a chunk: the writer
//               stops where it stands.
// Internal to jsonv.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "jsonv/json.h"
#include "jsonv/utf8.h"

namespace jsonv::detail {

// A printable ASCII byte that is written as it is.
inline bool NeedsNoEscape(unsigned char c, bool escape_html) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && !(escape_html && (c == '<' || c == '>' || c == '&'));
}

// A text this long makes room for itself at once (with some to spare for
// escapes and what follows) rather than by doubling, which would hold the old
// and the new buffer together: twice the memory of a large document.
inline constexpr size_t kLongText = size_t{1} << 20;

template <class Out>
void Put(Out& out, std::string_view text) {
  out.append(text.data(), text.size());
}

// The escape of one byte below 0x80 that needs one, into `buf`; its length.
inline size_t EscapeOf(unsigned char c, char (&buf)[6]) {
  static constexpr char kHex[] = "0123456789abcdef";
  buf[0] = '\\';
  switch (c) {
    case '"': buf[1] = '"'; return 2;
    case '\\': buf[1] = '\\'; return 2;
    case '\n': buf[1] = 'n'; return 2;
    case '\r': buf[1] = 'r'; return 2;
    case '\t': buf[1] = 't'; return 2;
    default:
      buf[1] = 'u';
      buf[2] = '0';
      buf[3] = '0';
      buf[4] = kHex[c >> 4];
      buf[5] = kHex[c & 0xF];
      return 6;
  }
}

// Appends the text quoted; false once `out` is over (the text then cut
// short).
template <class Out>
bool AppendQuoted(Out& out, std::string_view s, bool escape_html) {
  if (s.size() >= kLongText) out.expect(s.size() + s.size() / 8 + 4096);
  out.put('"');
  size_t i = 0;
  while (i < s.size()) {
    if (out.over()) return false;
    // A run of bytes that need no escape goes in at once.
    size_t plain = i;
    while (plain < s.size() && NeedsNoEscape(static_cast<unsigned char>(s[plain]), escape_html)) ++plain;
    if (plain - i > out.room()) {
      out.append(s.data() + i, out.room() + 1);
      return false;
    }
    out.append(s.data() + i, plain - i);
    if (plain == s.size()) break;
    i = plain;
    const unsigned char c = s[i];
    if (c < 0x80) {
      char buf[6];
      out.append(buf, EscapeOf(c, buf));
      ++i;
      continue;
    }
    // A byte that begins no well-formed sequence is written as U+FFFD, as the
    // platform's own encoder does (and as the readers read it).
    const size_t n = UTF8Length(s.data() + i, s.data() + s.size());
    if (n == 0) {
      Put(out, "\\ufffd");
      ++i;
      continue;
    }
    // U+2028 and U+2029 are escaped so the text is safe inside script code.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      Put(out, static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
    } else {
      out.append(s.data() + i, n);
    }
    i += n;
  }
  out.put('"');
  return !out.over();
}

template <class Out>
void Newline(Out& out, int depth) {
  out.put('\n');
  out.fill(static_cast<size_t>(depth) * 2, ' ');
}

// The value's text at `depth` of an indented document; false once `out` is
// over (the rest left out).
template <class Out>
bool WriteValue(Out& out, const Value& v, const WriteOptions& opts, int depth) {
  switch (v.kind()) {
    case Kind::Null: Put(out, "null"); break;
    case Kind::Bool: Put(out, v.as_bool() ? "true" : "false"); break;
    case Kind::Int: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, static_cast<size_t>(r.ptr - buf));
      break;
    }
    case Kind::Double:
      if (opts.beyond_double_as_received && std::isinf(v.as_double()) && !v.literal().empty()) {
        Put(out, v.literal());
      } else {
        Put(out, FormatFloat(v.as_double()));
      }
      break;
    case Kind::String: return AppendQuoted(out, v.as_string(), opts.escape_html);
    case Kind::Array: {
      const Array& a = v.as_array();
      out.put('[');
      for (size_t i = 0; i < a.size(); ++i) {
        if (i > 0) out.put(',');
        if (opts.indent) Newline(out, depth + 1);
        if (!WriteValue(out, a[i], opts, depth + 1)) return false;
      }
      if (opts.indent && !a.empty()) Newline(out, depth);
      out.put(']');
      break;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      out.put('{');
      bool first = true;
      for (const Object::Member* m : o.ordered()) {
        if (!first) out.put(',');
        first = false;
        if (opts.indent) Newline(out, depth + 1);
        if (!AppendQuoted(out, m->first, opts.escape_html)) return false;
        Put(out, opts.indent ? ": " : ":");
        if (!WriteValue(out, m->second, opts, depth + 1)) return false;
      }
      if (opts.indent && !o.empty()) Newline(out, depth);
      out.put('}');
      break;
    }
  }
  return !out.over();
}

}  // namespace jsonv::detail
