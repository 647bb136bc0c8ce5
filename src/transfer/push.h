#pragma once
// Handing files of the user's personal cluster directory (/work/<user>) to
// the platform, and a local spreadsheet to the platform's tables. The file
// push sends only paths: the platform copies the files itself.
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "codes/cli_error.h"
#include "jsonv/value.h"

namespace client {
class Client;
}

namespace transfer {

inline constexpr const char* kPushFilesPath = "/api/data/file/uploadDirectory";
inline constexpr const char* kPushTablePath = "/api/data/vornExcel/addExcelOrContent";
inline constexpr const char* kWorkUserPathKey = "VORN_WORK_USER_PATH";

// "/work/" and the user name.
std::string PersonalPrefix(std::string_view user);

// The comma-separated sources, trimmed, empty pieces dropped. Each must be
// the personal directory itself or lie below it ("/work/alice/x", not
// "/work/alicebob/x"; without a user name, anything under "/work/") and
// hold no ".." segment; otherwise, and when no piece is left, CLI error 2
// "路径无效，输入/work/<user>...格式路径的文件".
tl::expected<std::vector<std::string>, codes::CliError> CheckPushSources(std::string_view source,
                                                                        std::string_view user);

// "/Files" or a path below it; else CLI error 2 "路径无效，输入/Files/...格式路径".
tl::expected<void, codes::CliError> CheckPushDestination(std::string_view dest);

// Every folder name of the destination: 1 to 50 of A-Z a-z 0-9 _ . - \ ;
// else CLI error 2 with the folder-name rule.
tl::expected<void, codes::CliError> CheckDestinationFolderNames(std::string_view dest);

// Why a file may not be pushed, as the line to show ("限制150个字符 <name>\n",
// "文件名不能包含 <c>，已跳过<path>\n", "不支持文件类型 <ext>，已跳过<path>\n");
// empty when it may. `path` is absolute.
std::string PushFileRefusal(std::string_view path);

struct PushEntries {
  std::set<std::string> paths;        // accepted, duplicates collapsed
  std::vector<std::string> refusals;  // lines of the files skipped, in order
};

// The files of the sources: a source that is a local directory stands for
// every non-directory entry below it (unreadable entries are skipped);
// anything else, a path only the cluster knows included, for itself. Each is
// kept when PushFileRefusal has nothing against it.
PushEntries CollectPushEntries(const std::vector<std::string>& sources);

// The storage-path template of the workspace filled in: every "{project_id}"
// by the project, every "{username}" by the user name up to its first "@".
std::string FillEnvTemplate(std::string_view tmpl, std::string_view project, std::string_view user);

// Each path with the first occurrence of `prefix` replaced by `storage`.
std::vector<std::string> RewriteToStorage(const std::set<std::string>& paths, std::string_view prefix,
                                          std::string_view storage);

// The file push request.
jsonv::Value PushFilesBody(const std::vector<std::string>& storage_paths, const std::string& project,
                           const std::string& dest, const std::string& zone);

// The files of a file push: the sources checked (CheckPushSources), then the
// destination (CheckPushDestination), then collected (CollectPushEntries).
// The refusals are the caller's to show before it pushes.
tl::expected<PushEntries, codes::CliError> PreparePush(std::string_view source, std::string_view user,
                                                       std::string_view dest);

// Where a file push goes, and whose personal directory it comes from.
struct PushTarget {
  std::string dest;  // the /Files path
  std::string project;
  std::string zone;
  std::string user;
};

// What the platform accepted: the storage paths sent and its message.
struct PushedFiles {
  std::vector<std::string> paths;
  std::string message;
};

// Hands the accepted files to the platform: the destination's folder names
// checked (CheckDestinationFolderNames), the project's workspace fetched (its
// errors unchanged; no VORN_WORK_USER_PATH: 81201 "get_workspace 返回
// VORN_WORK_USER_PATH 为空"), the paths rewritten from the personal
// directory to the storage path it names, and one request (its error
// unchanged).
tl::expected<PushedFiles, codes::CliError> Push(client::Client& http, const PushEntries& entries,
                                                const PushTarget& where);

// Whether the local file system has anything at `path` (a link is followed).
bool LocalPathExists(const std::string& path);

// The default table name: the last path element without its extension (the
// text from its last "."): "data.csv" gives "data", "a.tar.gz" "a.tar",
// ".csv" "".
std::string TableNameFromSource(std::string_view source);

// A name over 100 bytes fails with CLI error 2 and the table-name rule.
tl::expected<void, codes::CliError> ValidateTableName(std::string_view name);

// The table upload form, held in memory: projectId, name, and the file part
// "file" (the source's last path element, application/octet-stream).
// Returns the body and its content type; a file that cannot be read fails
// with the reason.
tl::expected<std::pair<std::string, std::string>, std::string> BuildPushTableMultipart(const std::string& path,
                                                                                     const std::string& name,
                                                                                     const std::string& project);

// What the platform took: the table's name and its message ("上传成功" when
// it gave none).
struct PushedTable {
  std::string name;
  std::string message;
};

// Uploads the local spreadsheet `source` as the table `dest` (empty: the
// name TableNameFromSource gives) of the project. A missing source fails
// with 16011 {error "文件不存在 <source>", source}; a source with a comma
// with CLI error 2 "一次只能上传一个表格"; then the name rule
// (ValidateTableName); a source that cannot be read with 16011 {error
// "读取表格失败: <reason>", source}; a failed request with its error.
tl::expected<PushedTable, codes::CliError> PushTable(client::Client& http, const std::string& source,
                                                     const std::string& dest, const std::string& project);

}  // namespace transfer
