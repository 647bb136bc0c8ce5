/*
 * Keeps secrets in a map keyed by the pair of service and account, each method here holding the
 * mutex throughout. Get and Set look at their failure switch before the map, so an injected
 * failure changes nothing; Delete, Peek and Put have no switch.
 */
#include "platform/keyring_memory.h"

namespace platform {
namespace {

// Also serves real misses, so an injected kNotFound looks the same to the caller as an absent
// entry.
KeyringError Injected(KeyringError::Kind kind) {
  return KeyringError{kind, kind == KeyringError::Kind::kNotFound ? "no such entry" : "injected keyring failure"};
}

}  // namespace

tl::expected<std::string, KeyringError> MemoryCredentialStore::Get(std::string_view service, std::string_view account) {
  std::lock_guard lock(mu_);
  if (fail_get_) return tl::unexpected(Injected(*fail_get_));
  auto it = entries_.find({std::string(service), std::string(account)});
  if (it == entries_.end()) return tl::unexpected(Injected(KeyringError::Kind::kNotFound));
  return it->second;
}

tl::expected<void, KeyringError> MemoryCredentialStore::Set(std::string_view service, std::string_view account,
                                                            std::string_view secret) {
  std::lock_guard lock(mu_);
  if (fail_set_) return tl::unexpected(Injected(*fail_set_));
  // Creates the entry or overwrites the secret already there.
  entries_[{std::string(service), std::string(account)}] = std::string(secret);
  // Counts only calls that stored something: an injected failure returns earlier, and Put does not
  // count.
  ++sets_;
  return {};
}

tl::expected<void, KeyringError> MemoryCredentialStore::Delete(std::string_view service, std::string_view account) {
  std::lock_guard lock(mu_);
  // erase gives the number of entries removed, 0 or 1 for a map.
  if (entries_.erase({std::string(service), std::string(account)}) == 0) {
    return tl::unexpected(Injected(KeyringError::Kind::kNotFound));
  }
  return {};
}

// Reads past the Get switch, so a test can check what is stored while Get is set to fail.
std::optional<std::string> MemoryCredentialStore::Peek(const std::string& service, const std::string& account) const {
  std::lock_guard lock(mu_);
  auto it = entries_.find({service, account});
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void MemoryCredentialStore::Put(const std::string& service, const std::string& account, const std::string& secret) {
  std::lock_guard lock(mu_);
  entries_[{service, account}] = secret;
}

size_t MemoryCredentialStore::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

}  // namespace platform
