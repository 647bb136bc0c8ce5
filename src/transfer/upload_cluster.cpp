// The requests of the cluster uploads: paths registered in a directory, and
// a table the platform imports.
#include "client/client.h"
#include "codes/names.h"
#include "config/config.h"
#include "data/helpers.h"
#include "data/lookup.h"
#include "data/path.h"
#include "transfer/upload_other.h"

namespace transfer {
namespace {

constexpr int kNoTable = 10010;
constexpr int kBadTableName = 10012;

// The CLI error of a failed step: `code` with the cause's English text.
codes::CliError Wrapped(int code, const codes::CliError& cause) {
  return codes::New(code, codes::ErrorDetail(cause.Error()));
}

// The refused rows of an answer; no data (or none the client could read) refuses nothing.
std::vector<UploadFailedItem> RefusedRows(const client::Response& resp) {
  return ParseFastqValidationFailedItems(resp.Data ? *resp.Data : jsonv::Value());
}

// Collects the paths that end in "/" without asking the platform. The index counts all paths, not
// just the folders: for {"/a/x.fq", "/a/d/"} the single item has index 2.
std::vector<UploadFailedItem> RefusedFolders(const std::vector<std::string>& paths) {
  std::vector<UploadFailedItem> folders;
  // The row gives only the texts. Without it they stay empty, but the folder is still refused.
  const codes::Entry* folder_row = codes::FindByCliCode(codes::kUploadFolderRefused);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i].ends_with('/')) continue;
    folders.push_back({static_cast<int64_t>(i + 1), paths[i], codes::kUploadFolderRefused,
                       folder_row ? folder_row->msg_zh : "", folder_row ? folder_row->hint_zh : ""});
  }
  return folders;
}

}  // namespace

tl::expected<std::vector<UploadFailedItem>, codes::CliError> RegisterClusterPaths(config::Config* cfg,
                                                                                  client::Client& http,
                                                                                  const std::string& target,
                                                                                  const std::vector<std::string>& paths,
                                                                                  const std::vector<jsonv::Object>& rows) {
  // Must run before the look-up and the request: one folder in the list holds back the files
  // beside it too, so the caller never gets a half-registered list.
  if (auto folders = RefusedFolders(paths); !folders.empty()) return folders;

  auto [zone, project] = data::ZoneProjectFromCfg(cfg);
  // Only the look-up uses the shortened path, with one "/" taken off: "/Files/Raw/" is looked up
  // as "/Files/Raw". The request items and the error details keep the target as it was given.
  std::string lookup = target;
  if (lookup.ends_with('/')) lookup.pop_back();
  auto dir = data::LookupObjectByPathInProject(cfg, http, lookup, codes::kQueryPathNotFound, project, zone);
  // Gives both target failures the same code and the same two fields; only the error text differs.
  auto target_error = [&](std::string error) {
    jsonv::Object d;
    d.set("error", std::move(error));
    d.set("target", target);
    return tl::unexpected(codes::New(codes::kQueryPathNotFound, jsonv::Value(std::move(d))));
  };
  // Whatever code the look-up failed with, the caller sees kQueryPathNotFound; the cause survives
  // only as text.
  if (!dir) return target_error(dir.error().Error());
  if (dir->DataType.value != data::kDataTypeDirectory) return target_error("目标不是目录");

  // Rows belong to paths by position alone. When the counts differ, no row is used, since a
  // shifted row would put one sample's fields on another file: 3 paths with 2 rows send 3 items
  // without sample fields.
  const bool with_rows = rows.size() == paths.size();
  const OtherTarget where{project, zone, target, dir->ID};
  jsonv::Array body;
  for (size_t i = 0; i < paths.size(); ++i) {
    body.push_back(BuildUploadOtherAPIItem(cfg, where, paths[i], with_rows ? &rows[i] : nullptr));
  }
  auto resp = http.Do(client::WithModule({}, "data"), "POST", kUploadOtherPath,
                      {client::WithBody(jsonv::Value(std::move(body))), client::WithDomain()});
  if (!resp) return tl::unexpected(Wrapped(codes::kUploadFailed, resp.error()));
  // A request that succeeded can still report refused rows, so callers must look at the list as
  // well as at the error.
  return RefusedRows(*resp);
}

tl::expected<std::vector<UploadFailedItem>, codes::CliError> ImportClusterTable(config::Config* cfg,
                                                                                client::Client& http,
                                                                                const std::string& path,
                                                                                const std::string& target) {
  if (path.empty()) return tl::unexpected(codes::New(kNoTable, codes::ErrorDetail("batch_import 模式缺少 path")));
  // A comma stands for a list of paths. Without this check "a.csv,b.csv" would pass the suffix
  // test below, which looks only at the end of the text.
  if (path.find(',') != std::string::npos) {
    return tl::unexpected(codes::New(kNoTable, codes::ErrorDetail("batch_import 模式一次只能上传一个表格文件")));
  }
  if (!IsImportTableName(path)) {
    jsonv::Object d;
    d.set("error", "表格文件后缀不支持，仅支持 csv、xlsx、xls");
    d.set("file", path);
    return tl::unexpected(codes::New(kBadTableName, jsonv::Value(std::move(d))));
  }
  // Unlike RegisterClusterPaths, no directory look-up is made: the target goes into the form
  // exactly as given.
  auto [zone, project] = data::ZoneProjectFromCfg(cfg);
  // The table is read in full before the request starts, so an unreadable file fails with nothing
  // sent.
  auto form = BuildBatchImportMultipart(path, project, target, zone);
  if (!form) return tl::unexpected(codes::New(codes::kUploadFailed, codes::ErrorDetail(form.error())));

  // The platform reads the whole table before it answers: no time limit.
  auto resp = http.Do(client::WithModule({}, "data"), "POST", kBatchImportPath,
                      {client::WithRawBody(form->content_type, std::move(form->body)), client::WithDomain(),
                       client::WithTimeout(std::chrono::milliseconds(0))});
  if (!resp) return tl::unexpected(Wrapped(codes::kUploadFailed, resp.error()));
  return RefusedRows(*resp);
}

}  // namespace transfer
