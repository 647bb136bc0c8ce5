#pragma once
// OpenSSL's own enc command, as the platform's side of the shell-line cipher.
#include <string>

namespace testsupport {

// The text `openssl enc -d -aes-256-cbc -md md5 -a -A` deciphers from one
// line of Base64 under the passphrase; "<openssl failed: ...>" when it
// refuses it.
std::string OpenSSLDecipher(const std::string& passphrase, const std::string& base64);

// Whether the command is installed.
bool HaveOpenSSL();

}  // namespace testsupport
