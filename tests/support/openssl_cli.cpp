/*
 * Deciphers text by running the system's openssl program through RunProgram, with the passphrase
 * passed in the environment instead of on the command line.
 */
#include "support/openssl_cli.h"

#include <chrono>
#include <filesystem>

#include "support/vorn_process.h"

namespace testsupport {

namespace {
constexpr const char* kOpenSSL = "/usr/bin/openssl";
}  // namespace

std::string OpenSSLDecipher(const std::string& passphrase, const std::string& base64) {
  auto r = RunProgram({kOpenSSL, "enc", "-d", "-aes-256-cbc", "-md", "md5", "-a", "-A", "-pass", "env:SHELL_PASS"},
                      {{"SHELL_PASS", passphrase}}, base64 + "\n", kRunLimit);
  // A refusal comes back as text, so it can still be compared and printed.
  return r.exit_code == 0 ? r.out : "<openssl failed: " + r.err + ">";
}

bool HaveOpenSSL() { return std::filesystem::exists(kOpenSSL); }

}  // namespace testsupport
