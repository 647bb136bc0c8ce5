#pragma once
// The cluster uploads: files that already lie on the user's cluster storage,
// registered by path (`other`), or listed in a CSV/Excel table that the
// platform imports (`batch_import`). Nothing local is sent but the table.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"
#include "transfer/upload_rows.h"

namespace config {
struct Config;
}
namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kUploadOtherPath = "/api/data/file/upload/cluster/editOther";
inline constexpr const char* kBatchImportPath = "/api/data/file/upload/cluster/fastq";

// A cluster path as the storage sees it: "/data/work" becomes the
// configuration's data_work_path and then "/data/share-personal" its
// share_personal_path (each when set), the first occurrence that ends at a
// path boundary ("/" or the end), so /data/workspace stays as it is. No
// configuration: the path unchanged.
std::string ToStoragePath(std::string_view path, const config::Config* cfg);

// Where the other-mode request item goes.
struct OtherTarget {
  std::string project_id;
  std::string zone;
  std::string virtual_path;  // as given, a trailing "/" kept
  std::string menu_id;       // the target directory's id
};

// One item of the editOther request: projectId, virtualPath, zone, filePath
// (ToStoragePath of the path), menuId, level "project", and for each key of
// `row` the table of known sample fields names (neither null nor "") its
// server field with the value as it is. Other row keys are not sent.
jsonv::Value BuildUploadOtherAPIItem(const config::Config* cfg, const OtherTarget& target, const std::string& file_path,
                                     const jsonv::Object* row);

// The batch-import table's file name: the last element of the path ("/" and
// "\" both separate elements).
std::string TableFileName(std::string_view path);
// Whether the table's extension (from the last "." of its file name, any
// case) is .csv, .xlsx or .xls.
bool IsImportTableName(std::string_view path);

// The batch-import form, whole in memory: uploadFile (the table's bytes under
// its file name, application/octet-stream), projectId, virtualPath, zone.
// Fails with the reason the table cannot be read ("open P: ...").
struct MemoryForm {
  std::string body;
  std::string content_type;
};
tl::expected<MemoryForm, std::string> BuildBatchImportMultipart(const std::string& table_path,
                                                                const std::string& project_id,
                                                                const std::string& target, const std::string& zone);

// Registers files that already lie on the cluster, by path, in the target
// directory of the current project and zone. Paths that end in "/" are
// folders: each is refused (codes::kUploadFolderRefused with its row's
// Chinese texts, item index its 1-based position) and nothing is sent. A
// target that cannot be found or is no directory fails with
// codes::kQueryPathNotFound {error, target}; then one editOther request with
// an item per path (BuildUploadOtherAPIItem, with the row of the same
// position when `rows` holds one per path), a failed request
// codes::kUploadFailed with the cause's text. Returns the refused rows (the
// folders, else those of the platform's answer): none when every path was
// registered.
tl::expected<std::vector<UploadFailedItem>, codes::CliError> RegisterClusterPaths(config::Config* cfg,
                                                                                  client::Client& http,
                                                                                  const std::string& target,
                                                                                  const std::vector<std::string>& paths,
                                                                                  const std::vector<jsonv::Object>& rows);

// Hands the table at `path` (one file, a batch-import table name) to the
// platform's batch import into `target` of the current project and zone. No
// path, or several, fails with 10010; another extension with 10012 {error,
// file}; a table that cannot be read, or a failed request, with
// codes::kUploadFailed. The platform reads the whole table before it
// answers, so the request has no time limit. Returns the refused rows of its
// answer: none when the table was taken.
tl::expected<std::vector<UploadFailedItem>, codes::CliError> ImportClusterTable(config::Config* cfg,
                                                                                client::Client& http,
                                                                                const std::string& path,
                                                                                const std::string& target);

}  // namespace transfer
