// The credential store on Windows: generic credentials of the Credential
// Manager, target "<service>:<account>", user name the account, kept for the
// local machine, the secret the value's bytes.
#include <windows.h>
#include <wincred.h>

#include "platform/keyring.h"
#include "platform/utf16_windows.h"

namespace platform {
namespace {

// Get, Set and Delete all build the target here, so they reach the same entry: "api" and "me" give
// "api:me".
std::wstring Target(std::string_view service, std::string_view account) {
  return Utf16(std::string(service) + ":" + std::string(account));
}

// Keeps a missing entry apart from other failures, which carry the step and the Windows error
// number in their message.
KeyringError Failure(std::string_view step, DWORD code) {
  if (code == ERROR_NOT_FOUND) return KeyringError{KeyringError::Kind::kNotFound, "no such entry in the credential store"};
  return KeyringError{KeyringError::Kind::kFailed,
                      std::string(step) + ": Windows error " + std::to_string(static_cast<unsigned long>(code))};
}

// Holds no state of its own: each call goes straight to the Credential Manager, and its error code
// passes through Failure.
class CredentialManagerStore : public CredentialStore {
 public:
  tl::expected<std::string, KeyringError> Get(std::string_view service, std::string_view account) override {
    PCREDENTIALW cred = nullptr;
    if (!CredReadW(Target(service, account).c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
      return tl::unexpected(Failure("read credential", GetLastError()));
    }
    // The secret is copied by its stored length, since the blob need not end in a zero.
    std::string out(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
    // CredReadW allocated the block, so it is released here, after the copy.
    CredFree(cred);
    return out;
  }

  tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                       std::string_view secret) override {
    // CREDENTIALW takes pointers to writable memory, so the texts are copied into locals that must
    // live until CredWriteW returns.
    std::wstring target = Target(service, account);
    std::wstring user = Utf16(account);
    std::string blob(secret);
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target.data();
    cred.UserName = user.data();
    cred.CredentialBlobSize = static_cast<DWORD>(blob.size());
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
    cred.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // An existing credential with the same target and type is replaced.
    if (!CredWriteW(&cred, 0)) return tl::unexpected(Failure("store credential", GetLastError()));
    return {};
  }

  tl::expected<void, KeyringError> Delete(std::string_view service, std::string_view account) override {
    // Deleting an entry that does not exist fails with ERROR_NOT_FOUND, which Failure reports as
    // kNotFound.
    if (!CredDeleteW(Target(service, account).c_str(), CRED_TYPE_GENERIC, 0)) {
      return tl::unexpected(Failure("delete credential", GetLastError()));
    }
    return {};
  }
};

}  // namespace

std::unique_ptr<CredentialStore> NewSystemCredentialStore() { return std::make_unique<CredentialManagerStore>(); }

}  // namespace platform
