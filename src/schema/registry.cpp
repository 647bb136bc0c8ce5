/*
 * Holds the process-wide table of command entries. Registration takes the lock exclusively and
 * lookups share it; readers receive copies, so nothing they hold depends on the lock or on later
 * registrations.
 */
#include <mutex>
#include <shared_mutex>

#include "schema/schema.h"

namespace schema {
namespace {

struct Registry {
  std::shared_mutex mu;
  // The transparent comparator lets GetSpec search with a string_view, and the map's order gives
  // RegisteredCommands its sorted keys.
  std::map<std::string, Spec, std::less<>> entries;
};

// Built on first use: command files register from their static initialisers.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void Register(std::string command, Spec s) {
  Registry& r = TheRegistry();
  std::unique_lock lock(r.mu);
  r.entries.insert_or_assign(std::move(command), std::move(s));
}

std::optional<Spec> GetSpec(std::string_view command) {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mu);
  auto it = r.entries.find(command);
  if (it == r.entries.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> RegisteredCommands() {
  Registry& r = TheRegistry();
  std::shared_lock lock(r.mu);
  std::vector<std::string> keys;
  keys.reserve(r.entries.size());
  for (const auto& [k, v] : r.entries) keys.push_back(k);
  return keys;
}

}  // namespace schema
