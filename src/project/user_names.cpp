/*
 * Asks the user service for the names behind a set of ids and decodes its answer. The decoder
 * tells a malformed answer from an empty one, but FetchUserMapping folds both into an empty map,
 * so callers should be ready for ids without a name.
 */
#include "project/user_names.h"

#include <set>

#include "client/client.h"

namespace project {

std::optional<std::map<std::string, std::string>> DecodeUserMapping(const jsonv::Value& data) {
  std::map<std::string, std::string> out;
  if (data.is_null()) return out;
  if (!data.is_object()) return std::nullopt;
  for (const auto& m : data.as_object().members()) {
    // A null entry or name just skips that user, while a wrong type rejects the whole answer.
    if (m.second.is_null()) continue;
    if (!m.second.is_object()) return std::nullopt;
    const jsonv::Value* name = m.second.as_object().find("username");
    if (name == nullptr || name->is_null()) continue;
    if (!name->is_string()) return std::nullopt;
    if (!m.first.empty() && !name->as_string().empty()) out[m.first] = name->as_string();
  }
  return out;
}

std::map<std::string, std::string> FetchUserMapping(client::Client& c, const std::vector<std::string>& user_ids) {
  if (user_ids.empty()) return {};
  jsonv::Array ids;
  std::set<std::string> seen;
  for (const auto& id : user_ids) {
    if (!id.empty() && seen.insert(id).second) ids.emplace_back(id);
  }
  // Reached when the input held nothing but empty ids; no request is sent then.
  if (ids.empty()) return {};
  auto resp = c.Do(client::WithModule({}, "auth"), "POST", "/api/user/vornUser/getUserMapping",
                    {client::WithBody(jsonv::Value(std::move(ids))), client::WithIdempotent(true)});
  if (!resp || !resp->Data) return {};
  return DecodeUserMapping(*resp->Data).value_or(std::map<std::string, std::string>{});
}

}  // namespace project
