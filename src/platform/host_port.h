#pragma once
// The authority part of a URL ("host[:port]" or "[v6][:port]") read the one
// way every client of vorn needs it, above all to tell whether it names this
// machine: plain http may carry a secret only there.
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace platform {

struct HostPort {
  std::string host;  // as written; an IPv6 address keeps its brackets
  std::string port;  // digits; empty when none is given
  bool ip_literal = false;
  bool loopback = false;  // 127.0.0.0/8, ::1 or the name localhost (any case)
};

// A byte a host name may hold: a letter, a digit, "-", "." or "_".
bool IsHostNameChar(unsigned char c);

// Host names take letters, digits, "-", "." and "_"; a port is 1 to 65535.
// Errors: "unclosed \"[\"", "bad IPv6 address", "want a host with an optional
// port" (anything after "]" but a port), "bad host name", "bad port" (also an
// empty one after ":").
tl::expected<HostPort, std::string> ParseHostPort(std::string_view authority);

// Whether the host of an absolute URL ("scheme://[user@]host[:port]...") lies
// in the "invalid" top-level domain, which is reserved never to resolve: the
// name "invalid" itself or one ending in ".invalid", in any case, with or
// without a final dot. vorn's built-in placeholder addresses are such names.
bool NeverResolves(std::string_view url);

}  // namespace platform
