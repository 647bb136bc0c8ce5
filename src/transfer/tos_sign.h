#pragma once
// Request signing of the TOS object store (TOS4-HMAC-SHA256). The store
// checks a signature over its own canonical form of the request, byte for
// byte, and no library at hand makes that form: we build it ourselves on
// OpenSSL's SHA-256 and HMAC.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace transfer::tos {

using Pairs = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kAlgorithm = "TOS4-HMAC-SHA256";
inline constexpr std::string_view kUnsignedPayload = "UNSIGNED-PAYLOAD";

std::string HexLower(std::string_view bytes);
std::string Sha256Hex(std::string_view data);
// The raw 32-byte HMAC-SHA256 of `data` under `key`.
std::string HmacSha256(std::string_view key, std::string_view data);

// Percent-encoding: A-Z a-z 0-9 - _ . ~ kept, "/" too when `keep_slash`,
// every other byte as %XX with upper-case hex.
std::string UriEncode(std::string_view s, bool keep_slash);
// The inverse; a "%" not followed by two hex digits stays as it is.
std::string UriDecode(std::string_view s);

// "YYYYMMDDTHHMMSSZ" in UTC.
std::string SignTime(std::chrono::system_clock::time_point t);

// What a signature covers.
struct SignInput {
  std::string method;
  std::string path;    // as sent: percent-encoded
  Pairs query;         // decoded names and values
  Pairs headers;       // the signed ones (host, content-type, x-tos-*), any case
  std::string payload_hash;  // kUnsignedPayload or the body's hex SHA-256
  std::string date_time;     // SignTime of the request
  std::string region;
};

// "k=v&k2=v2": encoded, sorted by name and then value; "uploads=" for a name
// without value. The same text goes on the wire.
std::string CanonicalQuery(const Pairs& query);
// The lower-case names of the signed headers, sorted and ";"-joined.
std::string SignedHeaderNames(const Pairs& headers);
std::string CanonicalRequest(const SignInput& in);
// "<YYYYMMDD>/<region>/tos/request".
std::string CredentialScope(const SignInput& in);
std::string StringToSign(const SignInput& in);
std::string Signature(std::string_view secret, const SignInput& in);
// "TOS4-HMAC-SHA256 Credential=<ak>/<scope>,SignedHeaders=<names>,Signature=<hex>".
std::string Authorization(std::string_view access_key_id, std::string_view secret, const SignInput& in);

}  // namespace transfer::tos
