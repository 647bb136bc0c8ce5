#include "task/shell_cipher.h"

#include <gtest/gtest.h>

#include "support/openssl_cli.h"

namespace task {
namespace {

TEST(EncryptShell, FixedVectorUnderAGivenSalt) {
  // The text `openssl enc -aes-256-cbc -md md5 -a -A -S 0102030405060708
  // -pass pass:abcdefghij` writes for "echo hi".
  const ShellSalt salt{1, 2, 3, 4, 5, 6, 7, 8};
  auto text = EncryptShellWithSalt("abcdefghij", "echo hi", salt);
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, "U2FsdGVkX18BAgMEBQYHCD+6rZhlZFwUL6CV2WQsbPo=");
}

TEST(EncryptShell, OpenSSLDeciphersEveryLength) {
  if (!testsupport::HaveOpenSSL()) GTEST_SKIP() << "no openssl command";
  struct Case {
    std::string line;
    size_t chars;  // of the Base64 text
  } cases[] = {
      {"", 44},                       // one whole block of padding
      {"echo 0123456789", 44},        // 15 bytes: one byte of padding
      {"echo 01234567890", 64},       // 16 bytes: a second block of padding
      {"echo 012345678901", 64},      // 17 bytes
      {"echo 你好世界", 64},           // 17 bytes as UTF-8, not 9 characters
  };
  for (const auto& c : cases) {
    auto text = EncryptShell("abcdefghij", c.line);
    ASSERT_TRUE(text.has_value()) << text.error();
    EXPECT_EQ(text->size(), c.chars) << c.line;
    EXPECT_EQ(text->rfind("U2FsdGVkX1", 0), 0u) << *text;
    EXPECT_EQ(testsupport::OpenSSLDecipher("abcdefghij", *text), c.line);
  }
}

TEST(EncryptShell, FreshSaltPerLine) {
  auto a = EncryptShell("abcdefghij", "echo hi");
  auto b = EncryptShell("abcdefghij", "echo hi");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->rfind("U2FsdGVkX1", 0), 0u) << *a;
}

TEST(EncryptShell, EmptyPassphraseIsRefused) {
  EXPECT_EQ(EncryptShell("", "echo hi").error(), "VORN_SHELL_PASSPHRASE is not set");
  EXPECT_EQ(EncryptShellWithSalt("", "x", ShellSalt{}).error(), "VORN_SHELL_PASSPHRASE is not set");
  EXPECT_EQ(EncryptShells("", {"a", "b"}).error(), "VORN_SHELL_PASSPHRASE is not set");
  auto none = EncryptShells("", {});
  ASSERT_TRUE(none.has_value());  // nothing to encipher needs no passphrase
  EXPECT_TRUE(none->empty());
}

}  // namespace
}  // namespace task
