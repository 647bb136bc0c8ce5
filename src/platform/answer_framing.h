#pragma once
// The framing rule every answer head read through libcurl is held to: the
// Content-Length fields of a head (several fields, or a list in one field)
// must all hold one length, written in digits, that a signed 64-bit count can
// represent. Any other head frames no body one can trust, and its answer
// fails as a broken one. libcurl itself cannot be relied on here: version
// 7.88 takes the last of two differing lengths, and reads a length past the
// 64-bit range as "until the connection closes", so a body cut short would
// pass for a whole one.
//
//   AnswerFraming framing;
//   ... in the header callback, for each line libcurl hands over:
//   if (!framing.Take(line)) return 0;  // libcurl ends the exchange
//   ... after it: framing.error() says why
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class AnswerFraming {
 public:
  // One header line as libcurl hands it, line end included. A status line
  // ("HTTP/...") starts a new head. False once the head breaks the rule;
  // error() then tells how.
  bool Take(std::string_view line);
  // Empty while the rule holds.
  const std::string& error() const { return error_; }

 private:
  std::optional<int64_t> length_;
  std::string error_;
};

}  // namespace platform
