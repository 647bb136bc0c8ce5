#pragma once
// Where OpenSSL finds trusted certificates one at a time: a directory of
// files named by the hash of their subject ("5ed36f99.0"), as `openssl rehash`
// and Debian's ca-certificates make them. Verifying a peer against such a
// directory reads only the issuer the handshake needs, whereas a bundle file
// is read and parsed whole (about 140 certificates) on every new handle.
#include <string>
#include <string_view>

namespace platform {

// True for "<8 lower-case hex digits>.<digits>", the names OpenSSL looks up.
bool IsHashedCertName(std::string_view name);

// `dirs` is a directory or a ':'-separated list of them (';' on Windows), as
// SSL_CERT_DIR may hold. True when at least one of them holds a hashed certificate name.
bool HoldsHashedCerts(std::string_view dirs);

// OpenSSL's default certificate directory: SSL_CERT_DIR when set (ignored in
// set-user-ID programs, as OpenSSL does), else the directory built into it.
std::string DefaultCertDir();

}  // namespace platform
