/*
 * Splits a URL's authority into host and port and tells whether it names this machine.
 * ParseHostPort takes a leading bracket as IPv6 and the rest as an IPv4 address or a name, then
 * checks the port once for both. NeverResolves cuts the authority out of a whole URL and hands it
 * to ParseHostPort, so the same host rules hold there. Everything is judged from the text, with no
 * DNS look-up.
 */
#include "platform/host_port.h"

#if defined(_WIN32)
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool ValidPort(std::string_view p) {
  // At most five digits keeps std::stoi within range: 99999 is the largest it sees.
  if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  const int n = std::stoi(std::string(p));
  return n >= 1 && n <= 65535;
}

// `a` equals `lower` (given in lower case) without regard to ASCII case.
bool EqualFoldASCII(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() && std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

bool IsLocalhostName(std::string_view host) { return EqualFoldASCII(host, "localhost"); }

}  // namespace

bool IsHostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

tl::expected<HostPort, std::string> ParseHostPort(std::string_view authority) {
  HostPort out;
  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return tl::unexpected(std::string("unclosed \"[\""));
    host = authority.substr(0, close + 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return tl::unexpected(std::string("want a host with an optional port"));
      has_port = true;
      port = after.substr(1);
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), &a6) != 1) {
      return tl::unexpected(std::string("bad IPv6 address"));
    }
    out.ip_literal = true;
    out.loopback = IN6_IS_ADDR_LOOPBACK(&a6);
  } else {
    // An IPv6 address without brackets fails below: "::1" splits into host ":" and port "1", and
    // ":" is no host name character.
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
      has_port = true;
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](unsigned char c) { return IsHostNameChar(c); })) {
      return tl::unexpected(std::string("bad host name"));
    }
    in_addr a4{};
    out.ip_literal = inet_pton(AF_INET, std::string(host).c_str(), &a4) == 1;
    out.loopback = out.ip_literal ? (ntohl(a4.s_addr) >> 24) == 127 : IsLocalhostName(host);
  }
  // has_port tells "host:" from "host": both leave the port empty, but only the first is an error.
  if (has_port && !ValidPort(port)) return tl::unexpected(std::string("bad port"));
  out.host = std::string(host);
  out.port = std::string(port);
  return out;
}

bool NeverResolves(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  std::string_view authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // The last "@" ends the user part, so "a@b@host" leaves "host".
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  auto hp = ParseHostPort(authority);
  if (!hp || hp->ip_literal) return false;
  std::string_view host = hp->host;
  if (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view kDomain = "invalid";
  if (host.size() < kDomain.size() || !EqualFoldASCII(host.substr(host.size() - kDomain.size()), kDomain)) {
    return false;
  }
  // The name must be a whole label: "a.invalid" has a dot before it and passes, "notinvalid" has a
  // "t" and does not.
  return host.size() == kDomain.size() || host[host.size() - kDomain.size() - 1] == '.';
}

}  // namespace platform
