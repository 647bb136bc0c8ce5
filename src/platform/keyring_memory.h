#pragma once
// A credential store kept in memory, for tests: it can be told to fail.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/keyring.h"

namespace platform {

class MemoryCredentialStore : public CredentialStore {
 public:
  tl::expected<std::string, KeyringError> Get(std::string_view service, std::string_view account) override;
  tl::expected<void, KeyringError> Set(std::string_view service, std::string_view account,
                                       std::string_view secret) override;
  tl::expected<void, KeyringError> Delete(std::string_view service, std::string_view account) override;

  // Makes every later call of that kind fail with `kind` (nullopt: succeed).
  void FailGets(std::optional<KeyringError::Kind> kind) { fail_get_ = kind; }
  void FailSets(std::optional<KeyringError::Kind> kind) { fail_set_ = kind; }

  // Direct access to the entries, bypassing the failure switches.
  std::optional<std::string> Peek(const std::string& service, const std::string& account) const;
  void Put(const std::string& service, const std::string& account, const std::string& secret);
  size_t size() const;
  int sets() const { return sets_; }

 private:
  mutable std::mutex mu_;
  std::map<std::pair<std::string, std::string>, std::string> entries_;
  std::optional<KeyringError::Kind> fail_get_, fail_set_;
  int sets_ = 0;
};

}  // namespace platform
