#pragma once
// The names of platform users by id, as the user service maps them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "jsonv/value.h"

namespace client {
class Client;
}

namespace project {

// The answer's data: {"<id>": {"username": "..."}}; entries with an empty id
// or name are dropped. nullopt when the answer does not decode.
std::optional<std::map<std::string, std::string>> DecodeUserMapping(const jsonv::Value& data);

// POST getUserMapping with the non-empty ids, each once, in order of first
// appearance. Never fails: no ids, a failed request or an
// undecodable answer give an empty mapping.
std::map<std::string, std::string> FetchUserMapping(client::Client& c, const std::vector<std::string>& user_ids);

}  // namespace project
