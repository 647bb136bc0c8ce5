#include "transfer/tos_endpoint.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "text/text_util.h"
#include "transfer/tos_sign.h"

namespace transfer::tos {
namespace {

bool HostNameChar(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

bool ValidPort(std::string_view p) {
  if (p.empty() || p.size() > 5 || !std::all_of(p.begin(), p.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return false;
  }
  int n = std::stoi(std::string(p));
  return n >= 1 && n <= 65535;
}

}  // namespace

tl::expected<Endpoint, std::string> ParseEndpoint(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  auto fail = [&](std::string why) { return tl::unexpected("invalid endpoint " + quoted + ": " + why); };
  Endpoint ep;
  std::string_view rest = text;
  if (size_t sep = rest.find("://"); sep != std::string_view::npos) {
    std::string scheme = text::LowerASCII(rest.substr(0, sep));
    if (scheme != "http" && scheme != "https") return fail("unsupported scheme \"" + scheme + "\"");
    ep.https = scheme == "https";
    rest.remove_prefix(sep + 3);
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return fail("no host");
  if (rest.find_first_of("/?#@ ") != std::string_view::npos) return fail("want a host with an optional port");

  std::string_view host = rest;
  std::string_view port;
  if (rest.front() == '[') {
    size_t close = rest.find(']');
    if (close == std::string_view::npos) return fail("unclosed \"[\"");
    host = rest.substr(0, close + 1);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("want a host with an optional port");
      port = after.substr(1);
    }
    in6_addr a6{};
    if (inet_pton(AF_INET6, std::string(host.substr(1, host.size() - 2)).c_str(), &a6) != 1) {
      return fail("bad IPv6 address");
    }
    ep.ip_literal = true;
    ep.loopback = IN6_IS_ADDR_LOOPBACK(&a6);
  } else {
    if (size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
    }
    if (host.empty() || !std::all_of(host.begin(), host.end(), [](unsigned char c) { return HostNameChar(c); })) {
      return fail("bad host name");
    }
    in_addr a4{};
    ep.ip_literal = inet_pton(AF_INET, std::string(host).c_str(), &a4) == 1;
    ep.loopback = ep.ip_literal ? (ntohl(a4.s_addr) >> 24) == 127 : text::LowerASCII(host) == "localhost";
  }
  if (rest.back() == ':' || (!port.empty() && !ValidPort(port))) return fail("bad port");
  ep.host = std::string(host);
  ep.port = std::string(port);
  if (!ep.https && !ep.loopback) return fail("plain http is allowed only for a loopback host");
  return ep;
}

bool ValidBucketName(std::string_view bucket) {
  return !bucket.empty() && std::isalnum(static_cast<unsigned char>(bucket.front())) &&
         std::all_of(bucket.begin(), bucket.end(), [](unsigned char c) { return HostNameChar(c); });
}

std::string Location::Url(const std::string& query) const {
  return query.empty() ? origin + path : origin + path + "?" + query;
}

Location ObjectLocation(const Endpoint& ep, std::string_view bucket, std::string_view key) {
  Location loc;
  const std::string port = ep.port.empty() ? "" : ":" + ep.port;
  const std::string encoded_key = UriEncode(key, true);
  if (ep.ip_literal) {
    loc.host = ep.host + port;
    loc.path = "/" + std::string(bucket) + "/" + encoded_key;
  } else {
    loc.host = std::string(bucket) + "." + ep.host + port;
    loc.path = "/" + encoded_key;
  }
  loc.origin = std::string(ep.https ? "https://" : "http://") + loc.host;
  return loc;
}

}  // namespace transfer::tos
