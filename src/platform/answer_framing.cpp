/*
 * Follows the header lines of an exchange and keeps the one body length they agree on. Take starts
 * afresh at a status line, lets fields other than Content-Length pass, and checks each element of
 * a Content-Length list against the length kept so far. The first breach is stored as text, and a
 * non-empty text is also the state that refuses the rest of that head.
 */
#include "platform/answer_framing.h"

#include <cctype>
#include <limits>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsContentLength(std::string_view name) {
  constexpr std::string_view kName = "content-length";
  if (name.size() != kName.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(name[i])) != kName[i]) return false;
  }
  return true;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits within the signed 64-bit range.
std::optional<int64_t> ParseLength(std::string_view digits) {
  int64_t n = 0;
  for (char c : digits) {
    const int d = c - '0';
    // Tests before multiplying, since signed overflow is undefined. With n = 922337203685477580 a
    // final 7 still fits, while for a final 8 the bound drops to 922337203685477579 and the number
    // is refused.
    if (n > (std::numeric_limits<int64_t>::max() - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

// The value quoted, cut short: it came from the server.
std::string Quoted(std::string_view v) {
  constexpr size_t kShown = 40;
  std::string out = "\"";
  for (char c : v.substr(0, kShown)) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
  return out + (v.size() > kShown ? "...\"" : "\"");
}

}  // namespace

bool AnswerFraming::Take(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    // One exchange can bring several heads, such as an interim 100 answer before the final one, so
    // neither the length nor the error of the last head may carry over.
    length_.reset();
    error_.clear();
    return true;
  }
  if (!error_.empty()) return false;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsContentLength(TrimBlanks(line.substr(0, colon)))) return true;
  std::string_view rest = line.substr(colon + 1);
  // "5, 5" is one length written twice; every element must be one.
  while (true) {
    const size_t comma = rest.find(',');
    const std::string_view element = TrimBlanks(rest.substr(0, comma));
    // A trailing comma leaves an empty last element, which AllDigits refuses.
    if (!AllDigits(element)) {
      error_ = "ill-formed answer: Content-Length " + Quoted(element) + " is not a length";
      return false;
    }
    const auto n = ParseLength(element);
    if (!n) {
      error_ = "ill-formed answer: Content-Length " + Quoted(element) + " is out of range";
      return false;
    }
    if (length_ && *length_ != *n) {
      error_ = "ill-formed answer: differing Content-Length values " + std::to_string(*length_) + " and " +
               std::to_string(*n);
      return false;
    }
    length_ = n;
    if (comma == std::string_view::npos) return true;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace platform
