// The Credential Manager store, against the system's own store.
#include <windows.h>
#include <wincred.h>

#include <gtest/gtest.h>

#include "platform/keyring.h"

namespace {

constexpr const char* kService = "vorn-cli-test";

class CredentialManager : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = platform::NewSystemCredentialStore();
    (void)store_->Delete(kService, "acct");
  }
  void TearDown() override { (void)store_->Delete(kService, "acct"); }
  std::unique_ptr<platform::CredentialStore> store_;
};

TEST_F(CredentialManager, SetGetReplaceDelete) {
  ASSERT_TRUE(store_->Set(kService, "acct", "first"));
  auto got = store_->Get(kService, "acct");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, "first");
  // Bytes as given: UTF-8 text and a zero byte come back unchanged.
  const std::string secret("\xE5\xAF\x86\xE9\x92\xA5\0key", 9);
  ASSERT_TRUE(store_->Set(kService, "acct", secret));
  EXPECT_EQ(*store_->Get(kService, "acct"), secret);
  ASSERT_TRUE(store_->Delete(kService, "acct"));
  auto gone = store_->Get(kService, "acct");
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().not_found());
}

TEST_F(CredentialManager, MissingEntryIsNotFound) {
  auto got = store_->Get(kService, "acct");
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().not_found());
  auto del = store_->Delete(kService, "acct");
  ASSERT_FALSE(del);
  EXPECT_TRUE(del.error().not_found());
}

// Other programs find the entry as a generic credential "<service>:<account>"
// whose user name is the account, kept for the local machine.
TEST_F(CredentialManager, EntryForm) {
  ASSERT_TRUE(store_->Set(kService, "acct", "v"));
  PCREDENTIALW cred = nullptr;
  ASSERT_TRUE(CredReadW(L"vorn-cli-test:acct", CRED_TYPE_GENERIC, 0, &cred));
  EXPECT_STREQ(cred->UserName, L"acct");
  EXPECT_EQ(cred->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize), "v");
  CredFree(cred);
}

}  // namespace
