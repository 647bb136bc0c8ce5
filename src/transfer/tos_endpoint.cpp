/*
 * Turns the text of an endpoint into a checked Endpoint, then works out from it the address of an
 * object. ParseEndpoint settles scheme, host and port once; ObjectLocation takes those fields as
 * they are and cannot fail. It puts the bucket into the host or path unescaped, so a caller has to
 * apply ValidBucketName first.
 */
#include "transfer/tos_endpoint.h"

#include <algorithm>
#include <cctype>

#include "platform/host_port.h"
#include "text/text_util.h"
#include "text/untrusted.h"
#include "transfer/tos_sign.h"

namespace transfer::tos {
tl::expected<Endpoint, std::string> ParseEndpoint(std::string_view text) {
  const std::string quoted = "\"" + text::CapQuoted(text) + "\"";
  auto fail = [&](std::string why) { return tl::unexpected("invalid endpoint " + quoted + ": " + why); };
  Endpoint ep;
  std::string_view rest = text;
  // Without "://" the whole text is the host and https keeps its default, true.
  if (size_t sep = rest.find("://"); sep != std::string_view::npos) {
    std::string scheme = text::LowerASCII(rest.substr(0, sep));
    if (scheme != "http" && scheme != "https") return fail("unsupported scheme \"" + text::CapQuoted(scheme) + "\"");
    ep.https = scheme == "https";
    rest.remove_prefix(sep + 3);
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return fail("no host");
  // Trailing slashes are gone by now, so a "/" found here means a path; "@" would mean user
  // information.
  if (rest.find_first_of("/?#@ ") != std::string_view::npos) return fail("want a host with an optional port");

  auto hp = platform::ParseHostPort(rest);
  if (!hp) return fail(hp.error());
  ep.host = std::move(hp->host);
  ep.port = std::move(hp->port);
  ep.ip_literal = hp->ip_literal;
  ep.loopback = hp->loopback;
  // Can only be decided after ParseHostPort has told whether the host is loopback.
  if (!ep.https && !ep.loopback) return fail("plain http is allowed only for a loopback host");
  return ep;
}

bool ValidBucketName(std::string_view bucket) {
  return !bucket.empty() && std::isalnum(static_cast<unsigned char>(bucket.front())) &&
         std::all_of(bucket.begin(), bucket.end(), [](unsigned char c) { return platform::IsHostNameChar(c); });
}

// The query must already be encoded, as CanonicalQuery returns it.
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
