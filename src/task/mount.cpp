/*
 * Looks up the files a shell task mounts with a single metadata query. GetMountList sends the body
 * from MountQueryBody, unpacks the answer with DecodeRecords and lets MatchMountRecords sort the
 * outcome into mount items and missing paths. The query names folders and file names in two
 * separate lists, so the answer can be wider than the request and the matching step is what ties
 * records back to paths.
 */
#include "task/mount.h"

#include <algorithm>
#include <set>

#include "client/client.h"
#include "codes/try.h"
#include "data/query.h"
#include "params/accessors.h"
#include "jsonv/members.h"
#include "task/run_failed.h"
#include "task/text_list.h"

namespace task {
namespace {

// Each pair is the item's key, then the record's key it is read from. They differ only for
// resultPath, which is filled from "path".
const char* const kItemFields[][2] = {{"id", "id"},           {"dataType", "dataType"}, {"taskId", "taskId"},
                                      {"projectId", "projectId"}, {"name", "name"},       {"menuPath", "menuPath"},
                                      {"resultPath", "path"},   {"wfName", "wfName"}};

std::string TextMember(const jsonv::Object& o, const char* key) { return jsonv::TextOf(o, key); }

// The records of the answer's data: an object whose `records` is a list of
// objects (null items read as empty objects).
tl::expected<jsonv::Array, std::string> DecodeRecords(const jsonv::Value& data) {
  jsonv::Array out;
  VORN_TRY_ASSIGN(auto top, jsonv::AsObject(data, "(mount meta)"));
  const jsonv::Value* records = top->find("records");
  // The exact key wins; find_ci is tried only when it is absent.
  if (records == nullptr) records = top->find_ci("records");
  if (records == nullptr || records->is_null()) return out;
  if (!records->is_array()) return tl::unexpected(jsonv::Mismatch(*records, "records", "array"));
  for (const jsonv::Value& r : records->as_array()) {
    if (r.is_null()) {
      // The empty object keeps the record count, but its key in MatchMountRecords is just "/", so
      // it matches no ordinary path.
      out.emplace_back(jsonv::Object::Map());
      continue;
    }
    if (!r.is_object()) return tl::unexpected(jsonv::Mismatch(r, "records", "object"));
    out.push_back(r);
  }
  return out;
}

}  // namespace

jsonv::Value MountQueryBody(const std::string& project, const std::string& zone, const std::string& subnet,
                            const std::vector<std::string>& paths) {
  std::set<std::string> dirs;
  std::set<std::string> names;
  for (const std::string& p : paths) {
    // Splits at the last slash: "/a/b/c.txt" gives "/a/b" and "c.txt", and "/c.txt" gives "" and
    // "c.txt". A path without a slash adds nothing to the query and ends up missing, since every
    // record key contains one.
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) continue;
    dirs.insert(p.substr(0, slash));
    names.insert(p.substr(slash + 1));
  }
  jsonv::Object body = jsonv::Object::Map();
  body.set("projectId", project);
  body.set("zone", zone);
  body.set("subnet", subnet);
  // The pairing is lost here: "/a/x" and "/b/y" ask for folders /a, /b and names x, y, which also
  // covers "/a/y".
  body.set("menuPathList", TextArray(dirs));
  body.set("searchNameList", TextArray(names));
  return body;
}

MountLookup MatchMountRecords(const jsonv::Array& records, const std::vector<std::string>& paths) {
  MountLookup out;
  std::set<std::string> found;
  for (const jsonv::Value& r : records) {
    if (!r.is_object()) continue;
    const jsonv::Object& o = r.as_object();
    std::string key = TextMember(o, "menuPath") + "/" + TextMember(o, "searchName");
    // The comparison is exact, so the key must be built just as the caller wrote the path. Two
    // records with the same key make two items.
    if (std::find(paths.begin(), paths.end(), key) == paths.end()) continue;
    found.insert(key);
    jsonv::Object item = jsonv::Object::Map();
    for (const auto& [out_key, in_key] : kItemFields) item.set(out_key, params::StrFromMap(o, in_key));
    out.items.emplace_back(std::move(item));
  }
  // Walks the caller's list and not the set, which keeps its order and reports a missing path as
  // often as it was asked for.
  for (const std::string& p : paths) {
    if (!found.contains(p)) out.missing.push_back(p);
  }
  return out;
}

tl::expected<MountLookup, codes::CliError> GetMountList(client::Client& http, const std::string& project,
                                                        const std::string& zone, const std::string& subnet,
                                                        const std::vector<std::string>& paths) {
  VORN_TRY_ASSIGN(auto resp, http.Do({}, "POST", data::kMetaQueryPath,
                                      {client::WithBody(MountQueryBody(project, zone, subnet, paths)),
                                       client::WithDomain(), client::WithIdempotent(true)}));
  jsonv::Array records;
  // An answer without data is no error: the record list stays empty and every path is returned as
  // missing.
  if (resp.Data && !resp.Data->is_null()) {
    auto decoded = DecodeRecords(*resp.Data);
    if (!decoded) {
      return tl::unexpected(
          RunFailed("unmarshal mount meta: " + decoded.error()));
    }
    records = std::move(*decoded);
  }
  return MatchMountRecords(records, paths);
}

}  // namespace task
