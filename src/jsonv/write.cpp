#include <charconv>
#include <cmath>
#include <cstring>

#include "jsonv/json.h"
#include "jsonv/utf8.h"

namespace jsonv {

namespace {

const char kHex[] = "0123456789abcdef";

// A printable ASCII byte that is written as it is.
bool NeedsNoEscape(unsigned char c, bool escape_html) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && !(escape_html && (c == '<' || c == '>' || c == '&'));
}

// A text this long makes room for itself at once (with some to spare for
// escapes and what follows) rather than by doubling, which would hold the old
// and the new buffer together: twice the memory of a large document.
constexpr size_t kLongText = size_t{1} << 20;

void AppendQuoted(std::string& out, std::string_view s, bool escape_html) {
  if (s.size() >= kLongText) out.reserve(out.size() + s.size() + s.size() / 8 + 4096);
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    // A run of bytes that need no escape goes in at once.
    size_t plain = i;
    while (plain < s.size() && NeedsNoEscape(static_cast<unsigned char>(s[plain]), escape_html)) ++plain;
    out.append(s.data() + i, plain - i);
    if (plain == s.size()) break;
    i = plain;
    unsigned char c = s[i];
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || (escape_html && (c == '<' || c == '>' || c == '&'))) {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    // A byte that begins no well-formed sequence is written as U+FFFD, as the
    // platform's own encoder does (and as the readers read it).
    const size_t n = detail::UTF8Length(s.data() + i, s.data() + s.size());
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // U+2028 and U+2029 are escaped so the text is safe inside script code.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xA8) {
      out += (static_cast<unsigned char>(s[i + 2]) == 0xA8) ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  out.push_back('"');
}

void Newline(std::string& out, int depth) {
  out.push_back('\n');
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

void WriteValue(std::string& out, const Value& v, const WriteOptions& opts, int depth) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::Int: {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof buf, v.as_int());
      out.append(buf, r.ptr);
      return;
    }
    case Kind::Double:
      if (opts.beyond_double_as_received && std::isinf(v.as_double()) && !v.literal().empty()) {
        out += v.literal();
      } else {
        out += FormatFloat(v.as_double());
      }
      return;
    case Kind::String: AppendQuoted(out, v.as_string(), opts.escape_html); return;
    case Kind::Array: {
      const Array& a = v.as_array();
      out.push_back('[');
      if (a.empty()) {
        out.push_back(']');
        return;
      }
      for (size_t i = 0; i < a.size(); ++i) {
        if (i > 0) out.push_back(',');
        if (opts.indent) Newline(out, depth + 1);
        WriteValue(out, a[i], opts, depth + 1);
      }
      if (opts.indent) Newline(out, depth);
      out.push_back(']');
      return;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      out.push_back('{');
      if (o.empty()) {
        out.push_back('}');
        return;
      }
      bool first = true;
      for (const Object::Member* m : o.ordered()) {
        if (!first) out.push_back(',');
        first = false;
        if (opts.indent) Newline(out, depth + 1);
        AppendQuoted(out, m->first, opts.escape_html);
        out += opts.indent ? ": " : ":";
        WriteValue(out, m->second, opts, depth + 1);
      }
      if (opts.indent) Newline(out, depth);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string FormatFloat(double d) {
  if (!std::isfinite(d)) return "null";
  // Negative zero is written as 0: the reader takes "-0" for the integer 0,
  // so this keeps write-read-write stable.
  if (d == 0) return "0";
  char buf[64];
  double a = std::fabs(d);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, r.ptr);
    // Exponents are written without a leading zero: 1e-07 becomes 1e-7.
    size_t e = s.find('e');
    if (e != std::string::npos && e + 3 < s.size() + 1 && s[e + 2] == '0' && s.size() - e == 4) {
      s.erase(e + 2, 1);
    }
    return s;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string Quote(std::string_view s, bool escape_html) {
  std::string out;
  AppendQuoted(out, s, escape_html);
  return out;
}

void WriteTo(std::string& out, const Value& v, WriteOptions opts) { WriteValue(out, v, opts, 0); }

std::string Write(const Value& v, WriteOptions opts) {
  std::string out;
  WriteValue(out, v, opts, 0);
  return out;
}

}  // namespace jsonv
