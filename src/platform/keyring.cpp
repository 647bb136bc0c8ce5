/*
 * Holds the credential store shared by the program, with one mutex over building, reading and
 * swapping it.
 */
#include "platform/keyring.h"

#include <mutex>

namespace platform {
namespace {

std::mutex g_store_mu;
std::shared_ptr<CredentialStore> g_store;  // built on first use

}  // namespace

std::shared_ptr<CredentialStore> DefaultCredentialStore() {
  std::lock_guard lock(g_store_mu);
  if (!g_store) g_store = NewSystemCredentialStore();
  return g_store;
}

ScopedCredentialStore::ScopedCredentialStore(std::shared_ptr<CredentialStore> store) {
  std::lock_guard lock(g_store_mu);
  // May be null when no store was built yet; restoring that null lets the next
  // DefaultCredentialStore call build one.
  previous_ = std::move(g_store);
  g_store = std::move(store);
}

ScopedCredentialStore::~ScopedCredentialStore() {
  std::lock_guard lock(g_store_mu);
  g_store = std::move(previous_);
}

}  // namespace platform
