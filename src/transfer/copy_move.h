#pragma once
// The checks behind server-side copies and moves: the target directory, each
// source object, and the request a move sends. Nothing here prints; a failed
// source check is handed back as its path and CLI code, so that one source
// can be reported as an error and several as a result (copy_move_task).
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "data/record.h"
#include "jsonv/value.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kCopyPath = "/api/data/file/copyUserDatas";
inline constexpr const char* kMovePath = "/api/data/file/moveFile";

// One source (or the target) that failed its check.
struct CheckFailure {
  std::string path;
  int code = 0;
};

// `path` with one trailing "/" cut.
std::string CutTrailingSlash(std::string_view path);

// Whether `target` is at least "/Files" long and begins with it (a prefix
// test: /Filesystem passes).
bool TargetUnderFiles(std::string_view target);

// The directory the transfer goes into, looked up (one trailing "/" cut) in
// the project and zone: a missing object or one that is no directory fails
// with missing_code, a directory without write permission with deny_code.
tl::expected<data::MetaQueryRecord, codes::CliError> CheckTargetDirectory(config::Config* cfg, client::Client& http,
                                                                          const std::string& target, int missing_code,
                                                                          int deny_code, const std::string& project,
                                                                          const std::string& zone);

// A folder whose systemType is exactly "1".
bool IsSystemFolder(const data::MetaQueryRecord& rec);

// The copy request row of a source: the batch fields (targetProjectId,
// targetMenuId, srcProjectId, targetZone, sourceZone) and the source's own
// (sourceMetadataId for a folder, sourceFileId for a file, name, virtualPath,
// parentId), every value a text. A system folder fails with 10612.
tl::expected<jsonv::Value, codes::CliError> CopyRecordToItem(const data::MetaQueryRecord& rec,
                                                             const jsonv::Object& batch_fields);

struct CopySources {
  std::vector<std::string> validated;  // paths that passed, in order
  jsonv::Array rows;                   // their request rows
  std::vector<CheckFailure> failed;    // in the order the checks failed
};

// Looks every path up in the current project and zone, in order, and checks
// it: missing 10602, not readable 10603, a system folder 10612.
CopySources CollectCopySources(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths,
                               const jsonv::Object& batch_fields);

// Whether moving the folder `source` into `target` would put it into itself
// or below itself (each with one trailing "/" cut): /Files/a into /Files/a
// or /Files/a/b, but not into /Files/ab.
bool MovesIntoItself(std::string_view source, std::string_view target);

struct MoveSources {
  std::vector<std::string> validated;
  std::vector<data::MetaQueryRecord> recs;
  std::vector<CheckFailure> failed;
};

// The move checks, in order: missing 10702, not readable 10703, and for
// folders a system folder 10701 and a move into itself 10712.
MoveSources CollectMoveSources(config::Config* cfg, client::Client& http, const std::vector<std::string>& paths,
                               const std::string& target_path);

// The move request: projectId, parentId (the first record's parentId, else
// its metadataParentId), targetFolderId, targetFolderPath and one attribute
// per record (id, fileName, dataType as a number, menuPath, systemType when
// set).
jsonv::Value MoveRequest(const std::string& project, const data::MetaQueryRecord& target_dir,
                         const std::string& target_path, const std::vector<data::MetaQueryRecord>& recs);

}  // namespace transfer
