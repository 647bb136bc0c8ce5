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
#include "unit/tokenstore/test_env.h"

namespace tokenstore_test {

class TokenTest : public ::testing::Test {
 protected:
  TokenTest() : home_(MakeHome()), env_home_("HOME", home_.string()), no_fixed_(config::kMasterKeyEnv, std::nullopt) {}
  ~TokenTest() override {
    config::ResetFixedMasterKeyForTesting();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
  }
  void SetUp() override { config::ResetFixedMasterKeyForTesting(); }

  std::string MasterKeyEntry() const { return keyring_->Peek("vorn-cli", "aes-master-key").value_or(""); }
  void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  static std::filesystem::path MakeHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorn-tokenstore-XXXXXX").string();
    return ::mkdtemp(tmpl.data());
  }

  std::filesystem::path home_;
  ScopedEnv env_home_;
  ScopedEnv no_fixed_;
  std::shared_ptr<platform::MemoryCredentialStore> keyring_ = std::make_shared<platform::MemoryCredentialStore>();
  platform::ScopedCredentialStore scoped_{keyring_};
};

}  // namespace tokenstore_test
