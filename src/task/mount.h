#pragma once
// The remote files a shell task mounts: one metadata query for all paths,
// the mount items of those found and the paths not found.
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace task {

inline constexpr const char* kMountSubnet = "hpc";

struct MountLookup {
  // One item per matching record, in the answer's order: the eight texts id,
  // dataType, taskId, projectId, name, menuPath, resultPath (the record's
  // path) and wfName.
  jsonv::Array items;
  // The paths no record matched, in the caller's order, repeats kept.
  std::vector<std::string> missing;
};

// POSTs the metadata query {projectId, zone, subnet, menuPathList,
// searchNameList} (the distinct parent and name parts of the paths that hold
// a "/"), with the domain headers, idempotent, and matches the records.
// Client errors come back unchanged; undecodable data fails with 81201
// "unmarshal mount meta: ...".
tl::expected<MountLookup, codes::CliError> GetMountList(client::Client& http, const std::string& project,
                                                        const std::string& zone, const std::string& subnet,
                                                        const std::vector<std::string>& paths);

// The query body for `paths` (lists sorted, each part once).
jsonv::Value MountQueryBody(const std::string& project, const std::string& zone, const std::string& subnet,
                            const std::vector<std::string>& paths);

// The matching: a record's key is its menuPath, "/" and its searchName (a
// member that is not a text counts as ""); a key equal to one of the paths
// makes an item and marks that path found. The answer may hold files of the
// cross product that were not asked for: they are ignored.
MountLookup MatchMountRecords(const jsonv::Array& records, const std::vector<std::string>& paths);

}  // namespace task
