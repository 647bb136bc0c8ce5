/*
 * Converts text to and from its URL form and renders durations. EncodeQuery and ParseQuery apply
 * QueryEscape and QueryUnescape to each key and value, and RedactSensitiveQuery chains parsing,
 * masking and encoding. FormatDuration fills a fixed buffer from its end towards its start:
 * FmtFrac and FmtInt take the lowest position written so far and return the new one, so a unit is
 * written before the digits that stand in front of it.
 */
#include "client/text.h"

#include <array>

namespace client {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int HexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes one query component; false on a broken %-escape.
bool QueryUnescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // Both hex digits must exist: "%4" fails here, as 0 + 2 >= 2, while "%41" passes.
      if (i + 2 >= s.size()) return false;
      int hi = HexVal(s[i + 1]), lo = HexVal(s[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

// Writes the fraction of v / 10^prec into the tail of buf ending at w, without
// trailing zeros (and without the point when the fraction is zero). Returns
// the new start and v / 10^prec.
size_t FmtFrac(char* buf, size_t w, uint64_t& v, int prec) {
  bool print = false;
  for (int i = 0; i < prec; ++i) {
    int digit = static_cast<int>(v % 10);
    // The first non-zero digit from the right turns printing on for good, so inner zeros stay.
    // 1500000000 with prec 9 drops eight zeros, writes "5", then the point, and leaves v at 1 for
    // FmtInt.
    print = print || digit != 0;
    if (print) buf[--w] = static_cast<char>('0' + digit);
    v /= 10;
  }
  if (print) buf[--w] = '.';
  return w;
}

size_t FmtInt(char* buf, size_t w, uint64_t v) {
  // The loop below writes nothing for zero, and "1h0m0s" needs its zeros.
  if (v == 0) {
    buf[--w] = '0';
    return w;
  }
  while (v > 0) {
    buf[--w] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return w;
}

}  // namespace

std::string QueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Unsigned, so that a byte of 0x80 or more gives a table index of 8 to 15 and not a negative
  // one.
  for (unsigned char c : s) {
    if (Unreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string PathSegmentEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // libcurl removes the dot segments of a path ("a/../b" goes to "b").
  if (s == "." || s == "..") return s.size() == 1 ? "%2E" : "%2E%2E";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    // A plus stays literal here; a blank becomes %20, unlike in QueryEscape.
    if (Unreserved(c) || c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string EncodeQuery(const Query& q) {
  std::string out;
  for (const auto& [key, values] : q) {
    std::string k = QueryEscape(key);
    for (const auto& v : values) {
      // Once a pair is written, out holds at least its "=", so this test works even for an empty
      // key. A key with no values writes nothing.
      if (!out.empty()) out += '&';
      out += k;
      out += '=';
      out += QueryEscape(v);
    }
  }
  return out;
}

Query ParseQuery(std::string_view raw) {
  Query q;
  while (!raw.empty()) {
    size_t amp = raw.find('&');
    std::string_view pair = raw.substr(0, amp);
    raw = amp == std::string_view::npos ? std::string_view() : raw.substr(amp + 1);
    // Tested before decoding, so a raw ";" drops the pair but an escaped %3B passes.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t eq = pair.find('=');
    std::string key, value;
    if (!QueryUnescape(pair.substr(0, eq), key)) continue;
    // Only the first "=" splits: "a=b=c" gives the value "b=c". Without one the value stays empty,
    // so "a" and "a=" parse alike.
    if (eq != std::string_view::npos && !QueryUnescape(pair.substr(eq + 1), value)) continue;
    q[key].push_back(value);
  }
  return q;
}

std::string RedactSensitiveQuery(std::string_view url) {
  size_t qpos = url.find('?');
  if (qpos == std::string_view::npos) return std::string(url);
  size_t hash = url.find('#', qpos);
  std::string_view raw = url.substr(qpos + 1, hash == std::string_view::npos ? std::string_view::npos : hash - qpos - 1);
  Query q = ParseQuery(raw);
  bool changed = false;
  for (const char* key : {"password", "token", "secret"}) {
    auto it = q.find(key);
    if (it != q.end()) {
      // One mask replaces the key's whole list of values. EncodeQuery then writes it as
      // %2A%2A%2A%2A, since "*" is not unreserved.
      it->second = {"****"};
      changed = true;
    }
  }
  if (!changed) return std::string(url);
  std::string out(url.substr(0, qpos));
  out += '?';
  out += EncodeQuery(q);
  if (hash != std::string_view::npos) out += url.substr(hash);
  return out;
}

std::string FormatDuration(std::chrono::nanoseconds d) {
  // The longest text, "-2562047h47m16.854775808s", takes 25 characters.
  std::array<char, 32> arr{};
  char* buf = arr.data();
  size_t w = arr.size();
  int64_t n = d.count();
  bool neg = n < 0;
  // Negated as unsigned, because the lowest int64_t has no positive counterpart.
  uint64_t u = neg ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  if (u < 1000000000ULL) {
    int prec = 0;
    buf[--w] = 's';
    // Reserves the place before the "s", which each branch below fills: with the digit for zero,
    // else with the unit's prefix.
    --w;
    if (u == 0) {
      buf[w] = '0';
      return std::string(buf + w, arr.size() - w);
    } else if (u < 1000ULL) {
      prec = 0;
      buf[w] = 'n';
    } else if (u < 1000000ULL) {
      prec = 3;
      // U+00B5 MICRO SIGN in UTF-8.
      buf[w] = '\xB5';
      // The second byte went in first, as the buffer fills backwards; read forwards the pair is C2
      // B5.
      buf[--w] = '\xC2';
    } else {
      prec = 6;
      buf[w] = 'm';
    }
    // 152300000 has prec 6: FmtFrac writes ".3" and leaves 152, giving "152.3ms".
    w = FmtFrac(buf, w, u, prec);
    w = FmtInt(buf, w, u);
  } else {
    buf[--w] = 's';
    w = FmtFrac(buf, w, u, 9);
    // FmtFrac has cut u down to whole seconds. 123 writes 3 here, then leaves 2 minutes; the hours
    // at the end are not split further.
    w = FmtInt(buf, w, u % 60);
    u /= 60;
    if (u > 0) {
      buf[--w] = 'm';
      w = FmtInt(buf, w, u % 60);
      u /= 60;
      if (u > 0) {
        buf[--w] = 'h';
        w = FmtInt(buf, w, u);
      }
    }
  }
  if (neg) buf[--w] = '-';
  return std::string(buf + w, arr.size() - w);
}

}  // namespace client
