#pragma once
// The operating system's credential store: secrets kept under a service and
// an account name. The real backend talks to the Secret Service over D-Bus
// (on Windows, the Credential Manager); tests use the in-memory one.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace platform {

// Why a credential-store call did not give a value.
struct KeyringError {
  enum class Kind {
    kNotFound,     // the store answered: there is no such entry
    kUnreachable,  // no store answered (no bus, no service, time limit passed)
    kNoLibrary,    // the library that reaches the store could not be loaded
    kFailed,       // the store answered with an error (locked, refused, ...)
  };
  Kind kind = Kind::kFailed;
  std::string message;

  bool not_found() const { return kind == Kind::kNotFound; }
};

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret of the entry; kNotFound only when the store says for certain
  // that the entry does not exist.
  virtual tl::expected<std::string, KeyringError> Get(std::string_view service, std::string_view account) = 0;
  // Creates the entry or replaces its secret.
  virtual tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                               std::string_view secret) = 0;
  // Removes the entry; kNotFound when there was none.
  virtual tl::expected<void, KeyringError> Delete(std::string_view service, std::string_view account) = 0;
};

// How long one Secret Service call may take before it is given up.
inline constexpr std::chrono::milliseconds kDefaultKeyringTimeout{10000};

// A store over the Secret Service of the session bus named by
// DBUS_SESSION_BUS_ADDRESS (read at each call). Entries carry the attributes
// `service` and `account` and the label "<service>:<account>".
std::unique_ptr<CredentialStore> NewSecretServiceStore(std::chrono::milliseconds timeout = kDefaultKeyringTimeout);

// The system's own store: the Secret Service store here, the Credential
// Manager on Windows.
std::unique_ptr<CredentialStore> NewSystemCredentialStore();

// The store the program uses: the system's own store, built on first use.
std::shared_ptr<CredentialStore> DefaultCredentialStore();

// Replaces the program's store while alive (tests); restores the previous one
// when destroyed.
class ScopedCredentialStore {
 public:
  explicit ScopedCredentialStore(std::shared_ptr<CredentialStore> store);
  ~ScopedCredentialStore();
  ScopedCredentialStore(const ScopedCredentialStore&) = delete;
  ScopedCredentialStore& operator=(const ScopedCredentialStore&) = delete;

 private:
  std::shared_ptr<CredentialStore> previous_;
};

}  // namespace platform
