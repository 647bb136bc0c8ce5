#pragma once
// The cipher of a shell task's command lines. Each line travels in the salted
// layout of OpenSSL's enc command: "Salted__", 8 random salt bytes, then the
// line enciphered with AES-256-CBC (PKCS#7 padding) under the key and IV that
// EVP_BytesToKey derives from the passphrase and the salt with MD5 and one
// iteration; the whole as one line of standard Base64. The platform deciphers
// it with the same passphrase, as would
//   openssl enc -d -aes-256-cbc -md md5 -a -A -pass env:VORN_SHELL_PASSPHRASE
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace task {

// The environment variable that supplies the passphrase the platform shares.
// It is read when a line is to be enciphered and kept in memory only.
inline constexpr const char* kShellPassphraseEnv = "VORN_SHELL_PASSPHRASE";

// The error text when the passphrase is unset or empty.
inline constexpr const char* kShellPassphraseMissing = "VORN_SHELL_PASSPHRASE is not set";

using ShellSalt = std::array<unsigned char, 8>;

// The passphrase's bytes exactly as the environment gives them; "" when unset.
std::string ShellPassphraseFromEnv();

// One line enciphered under a fresh salt from OpenSSL's random source. Fails
// with kShellPassphraseMissing for an empty passphrase, or with the random
// source's or the cipher's failure; no error text holds the passphrase.
tl::expected<std::string, std::string> EncryptShell(std::string_view passphrase, std::string_view line);

// The same under a given salt (for fixed test vectors).
tl::expected<std::string, std::string> EncryptShellWithSalt(std::string_view passphrase, std::string_view line,
                                                            const ShellSalt& salt);

// Every line enciphered in order; the first failure ends it.
tl::expected<std::vector<std::string>, std::string> EncryptShells(std::string_view passphrase,
                                                                  const std::vector<std::string>& lines);

}  // namespace task
