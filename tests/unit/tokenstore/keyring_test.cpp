#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "config/token_crypto.h"
#include "platform/keyring.h"
#include "platform/keyring_memory.h"
#include "support/keyring_session.h"
#include "support/scoped_env.h"

namespace {

using platform::KeyringError;
using testsupport::ScopedEnv;

// Standard output of a shell command (the command's own exit code is ignored).
std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 256> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  ::pclose(p);
  return out;
}

TEST(MemoryCredentialStore, GetSetDelete) {
  platform::MemoryCredentialStore store;
  auto missing = store.Get("vorn-cli", "a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, KeyringError::Kind::kNotFound);
  ASSERT_TRUE(store.Set("vorn-cli", "a", "one"));
  ASSERT_TRUE(store.Set("vorn-cli", "a", "two"));
  EXPECT_EQ(store.Get("vorn-cli", "a").value(), "two");
  EXPECT_FALSE(store.Get("other", "a"));
  ASSERT_TRUE(store.Delete("vorn-cli", "a"));
  EXPECT_EQ(store.Delete("vorn-cli", "a").error().kind, KeyringError::Kind::kNotFound);
}

// The tests share one keyring session; each leaves the entries it made
// removed, or makes sure of the state it starts from.
class RealKeyring : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::KeyringSession::Available()) GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon missing";
    std::string error;
    testsupport::KeyringSession* session = testsupport::KeyringSession::Shared(&error);
    ASSERT_TRUE(session) << error;
    bus_ = std::make_unique<ScopedEnv>("DBUS_SESSION_BUS_ADDRESS", session->bus_address());
  }
  std::unique_ptr<ScopedEnv> bus_;
};

TEST_F(RealKeyring, SetGetDeleteSecret) {
  auto store = platform::NewSecretServiceStore();
  auto missing = store->Get("vorn-cli", "unit-test");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, KeyringError::Kind::kNotFound) << missing.error().message;

  ASSERT_TRUE(store->Set("vorn-cli", "unit-test", "first")) << "set failed";
  auto replaced = store->Set("vorn-cli", "unit-test", "sécret 2");
  ASSERT_TRUE(replaced) << replaced.error().message;
  auto got = store->Get("vorn-cli", "unit-test");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "sécret 2");
  if (testsupport::HaveExecutable("secret-tool")) {
    EXPECT_EQ(Capture("secret-tool lookup service vorn-cli account unit-test"), "sécret 2");
  }

  ASSERT_TRUE(store->Delete("vorn-cli", "unit-test"));
  EXPECT_EQ(store->Get("vorn-cli", "unit-test").error().kind, KeyringError::Kind::kNotFound);
  EXPECT_EQ(store->Delete("vorn-cli", "unit-test").error().kind, KeyringError::Kind::kNotFound);
}

TEST_F(RealKeyring, MasterKeyIsCreatedOnceAndVisibleToSecretTool) {
  ScopedEnv no_fixed(config::kMasterKeyEnv, std::nullopt);
  config::ResetFixedMasterKeyForTesting();
  platform::ScopedCredentialStore scoped(platform::NewSecretServiceStore());
  (void)platform::NewSecretServiceStore()->Delete(config::kKeyringService, config::kMasterKeyAccount);
  auto sealed = config::EncryptToken("payload");
  ASSERT_TRUE(sealed) << sealed.error();
  auto first = config::MasterKey();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(config::DecryptToken(*sealed).value(), "payload");

  if (!testsupport::HaveExecutable("secret-tool")) GTEST_SKIP() << "secret-tool missing";
  std::string stored = Capture("secret-tool lookup service vorn-cli account aes-master-key");
  EXPECT_EQ(stored.size(), 44u);
  auto decoded = config::Base64Decode(stored);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, std::string(reinterpret_cast<const char*>(first->data()), first->size()));
}

TEST(UnreachableKeyring, NoBusListeningIsUnreachable) {
  testsupport::TempDir dir;
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.Path("nothing-here"));
  auto store = platform::NewSecretServiceStore(std::chrono::milliseconds(2000));
  auto got = store->Get("vorn-cli", "aes-master-key");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, KeyringError::Kind::kUnreachable) << got.error().message;
  auto set = store->Set("vorn-cli", "aes-master-key", "x");
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().kind, KeyringError::Kind::kUnreachable);
}

TEST(UnreachableKeyring, SilentBusIsGivenUpAfterTheTimeLimit) {
  // A socket that accepts connections but never says a word.
  testsupport::TempDir dir;
  std::string path = dir.Path("bus");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 4), 0);
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);

  auto store = platform::NewSecretServiceStore(std::chrono::milliseconds(300));
  auto got = store->Get("vorn-cli", "aes-master-key");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().kind, KeyringError::Kind::kUnreachable) << got.error().message;
  ::close(fd);
}

TEST(UnreachableKeyring, MasterKeyIsNotCreatedWhenTheStoreCannotBeAsked) {
  ScopedEnv no_fixed(config::kMasterKeyEnv, std::nullopt);
  config::ResetFixedMasterKeyForTesting();
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorn-test-bus");
  platform::ScopedCredentialStore scoped(platform::NewSecretServiceStore(std::chrono::milliseconds(2000)));
  auto key = config::MasterKey();
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error(), config::kErrCryptoNoKeyring);
}

}  // namespace
