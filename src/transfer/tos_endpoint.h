#pragma once
// Where the object store's requests go. An endpoint is "https://host",
// "http://host" or a bare host (https), each with an optional port. A bucket
// on an IP-literal host is addressed in the path (/{bucket}/{key}), on a name
// as a sub-domain ({bucket}.{host}/{key}). Keys are sent percent-encoded but
// for A-Z a-z 0-9 - _ . ~ and "/", and are not otherwise changed: the key
// "/x/y/a.fq" goes as "/bkt//x/y/a.fq".
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace transfer::tos {

struct Endpoint {
  bool https = true;
  std::string host;  // "tos.example.com", "127.0.0.1" or "[::1]"
  std::string port;  // empty when none was given
  bool ip_literal = false;
  bool loopback = false;
};

// Fails on anything but a host with an optional port behind an optional
// http:// or https://, and on plain http to a host that is not loopback
// (127.0.0.0/8, ::1, localhost): the credentials and the data would cross
// the network in the clear.
tl::expected<Endpoint, std::string> ParseEndpoint(std::string_view text);

// A bucket name the address can carry: letters, digits, ".", "-" and "_",
// starting with a letter or digit.
bool ValidBucketName(std::string_view bucket);

struct Location {
  std::string origin;  // "https://host[:port]"
  std::string host;    // the Host header: host[:port]
  std::string path;    // percent-encoded
  // origin + path, and "?" + query when the query is not empty.
  std::string Url(const std::string& query) const;
};

Location ObjectLocation(const Endpoint& ep, std::string_view bucket, std::string_view key);

}  // namespace transfer::tos
