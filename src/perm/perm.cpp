/*
 * Fetches a user's permission tree for a project and flattens it into colon-joined paths. The
 * request's data goes through ParseUserPermData, which picks out the tree, and ExtractPermPaths,
 * which walks it depth first; Contains then looks for one exact path in such a list.
 */
#include "perm/perm.h"

#include <algorithm>

#include "client/client.h"
#include "codes/try.h"
#include "jsonv/members.h"

namespace perm {

std::vector<std::string> ExtractPermPaths(const jsonv::Object& tree, const std::string& prefix) {
  std::vector<std::string> out;
  for (const auto& m : tree.members()) {
    std::string path = prefix.empty() ? m.first : prefix + ":" + m.first;
    // Only leaves give a path, and an empty object is a leaf: {"a": {"b": 1, "c": {}}} gives "a:b"
    // and "a:c", but not "a". A leaf's value is not looked at, so false is listed too.
    if (m.second.is_object() && !m.second.as_object().empty()) {
      std::vector<std::string> below = ExtractPermPaths(m.second.as_object(), path);
      out.insert(out.end(), std::make_move_iterator(below.begin()), std::make_move_iterator(below.end()));
    } else {
      out.push_back(std::move(path));
    }
  }
  return out;
}

std::vector<std::string> ParseUserPermData(const jsonv::Value* data) {
  if (data == nullptr) return {};
  const jsonv::Value* tree = data->get("codeTree");
  if (tree == nullptr || !tree->is_object()) return {};
  return ExtractPermPaths(tree->as_object());
}

bool Contains(const std::vector<std::string>& paths, std::string_view path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

tl::expected<std::vector<std::string>, codes::Error> FetchUserPerm(client::Client& c, const std::string& project) {
  client::Query q{{"domainCode", {project}}, {"domainType", {"21"}}};
  VORN_TRY_ASSIGN(auto resp,
                  c.Do({}, "GET", "/api/user/vornSubjectBizPerm/getUserPermTree",
                       {client::WithQuery(std::move(q)), client::WithDomain(), client::WithIdempotent(true)}));
  // Absent or null data means an empty list, while data of another kind is an error.
  if (!resp.Data || resp.Data->is_null()) return std::vector<std::string>{};
  if (!resp.Data->is_object()) {
    return tl::unexpected(
        codes::Error::Plain("unmarshal user perm: " + jsonv::MismatchInto(*resp.Data, "an object")));
  }
  return ParseUserPermData(&*resp.Data);
}

}  // namespace perm
