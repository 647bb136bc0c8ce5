// The Credential Manager store, against the system's own store.
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/keyring.h"

namespace {

constexpr const char* kService = "vorn-cli-test";

// ctest runs these tests side by side in one Wine prefix, whose store they
// share: each test keeps to an entry of its own.
class CredentialManager : public ::testing::Test {
 protected:
  void SetUp() override {
    acct_ = std::string("acct-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    store_ = platform::NewSystemCredentialStore();
    (void)store_->Delete(kService, acct_);
  }
  void TearDown() override { (void)store_->Delete(kService, acct_); }
  std::string acct_;
  std::unique_ptr<platform::CredentialStore> store_;
};

TEST_F(CredentialManager, SetGetReplaceDelete) {
  ASSERT_TRUE(store_->Set(kService, acct_, "first"));
  auto got = store_->Get(kService, acct_);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "first");
  // Bytes as given: UTF-8 text and a zero byte come back unchanged.
  const std::string secret("\xE5\xAF\x86\xE9\x92\xA5\0key", 9);
  ASSERT_TRUE(store_->Set(kService, acct_, secret));
  auto again = store_->Get(kService, acct_);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, secret);
  ASSERT_TRUE(store_->Delete(kService, acct_));
  auto gone = store_->Get(kService, acct_);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().not_found());
}

TEST_F(CredentialManager, MissingEntryIsNotFound) {
  auto got = store_->Get(kService, acct_);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().not_found());
  auto del = store_->Delete(kService, acct_);
  ASSERT_FALSE(del);
  EXPECT_TRUE(del.error().not_found());
}

// Other programs find the entry as a generic credential "<service>:<account>"
// whose user name is the account, kept for the local machine.
TEST_F(CredentialManager, EntryForm) {
  ASSERT_TRUE(store_->Set(kService, acct_, "v"));
  PCREDENTIALW cred = nullptr;
  const std::string target = std::string(kService) + ":" + acct_;
  ASSERT_TRUE(CredReadW(std::wstring(target.begin(), target.end()).c_str(), CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_EQ(std::wstring(cred->UserName), std::wstring(acct_.begin(), acct_.end()));
  EXPECT_EQ(cred->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize), "v");
  CredFree(cred);
}

}  // namespace
