#pragma once
// A temporary HOME, an in-memory credential store and no fixed master key, for
// one token-store test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "config/token_crypto.h"
#include "platform/keyring.h"
#include "platform/keyring_memory.h"
#include "support/scoped_env.h"

namespace tokenstore_test {

class TokenTest : public ::testing::Test {
 protected:
  ~TokenTest() override { config::ResetFixedMasterKeyForTesting(); }
  void SetUp() override { config::ResetFixedMasterKeyForTesting(); }

  std::string MasterKeyEntry() const { return keyring_->Peek("vorn-cli", "aes-master-key").value_or(""); }
  void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  testsupport::ScopedHome scoped_home_;
  const std::filesystem::path home_ = scoped_home_.dir().path();
  testsupport::ScopedEnv no_fixed_{config::kMasterKeyEnv, std::nullopt};
  std::shared_ptr<platform::MemoryCredentialStore> keyring_ = std::make_shared<platform::MemoryCredentialStore>();
  platform::ScopedCredentialStore scoped_{keyring_};
};

}  // namespace tokenstore_test
