#include "text/untrusted.h"

#include "jsonv/json.h"

namespace text {
namespace {

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

// Where the authority that starts at `from` ends: the first character that
// cannot belong to it in running text.
size_t AuthorityEnd(std::string_view s, size_t from) {
  for (size_t i = from; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= ' ' || c == 0x7F || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' ||
        c == '>' || c == '`' || c == '\\') {
      return i;
    }
  }
  return s.size();
}

}  // namespace

bool HasControl(std::string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < s.size()) {
      unsigned char d = static_cast<unsigned char>(s[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

std::string ControlRefusal(std::string_view what, std::string_view value) {
  return std::string(what) + " " + jsonv::Quote(CapQuoted(value), false) + " from the server holds control characters";
}

bool IsHeaderValueSafe(std::string_view s) {
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

std::string CapQuoted(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return std::string(s);
  size_t cut = max_bytes;
  // Step back over continuation bytes to the start of the character that the
  // cut would split (a valid character has at most three of them).
  for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++k) --cut;
  if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) cut = max_bytes;  // not UTF-8: cut by bytes
  return std::string(s.substr(0, cut)) + "…";
}

std::string MaskURLUserInfo(std::string_view s) {
  std::string out;
  size_t done = 0;  // s[0, done) is in `out`
  for (size_t sep = s.find("://"); sep != std::string_view::npos; sep = s.find("://", sep + 3)) {
    size_t start = sep;
    while (start > done && IsSchemeChar(s[start - 1])) --start;
    if (start == sep) continue;  // no scheme before "://"
    const size_t host = sep + 3;
    const size_t end = AuthorityEnd(s, host);
    const size_t at = s.substr(host, end - host).rfind('@');
    if (at == std::string_view::npos || at == 0) continue;
    std::string_view userinfo = s.substr(host, at);
    std::string_view user = userinfo.substr(0, userinfo.find(':'));
    out.append(s.substr(done, host - done));
    out.append(user);
    out.append(":****");
    done = host + at;  // the "@" and the host follow unchanged
  }
  if (done == 0) return std::string(s);
  out.append(s.substr(done));
  return out;
}

}  // namespace text
