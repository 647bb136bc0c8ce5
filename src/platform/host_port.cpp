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
  if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  const int n = std::stoi(std::string(p));
  return n >= 1 && n <= 65535;
}

bool IsLocalhostName(std::string_view host) {
  constexpr std::string_view kName = "localhost";
  return host.size() == kName.size() && std::equal(host.begin(), host.end(), kName.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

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
  if (has_port && !ValidPort(port)) return tl::unexpected(std::string("bad port"));
  out.host = std::string(host);
  out.port = std::string(port);
  return out;
}

}  // namespace platform
