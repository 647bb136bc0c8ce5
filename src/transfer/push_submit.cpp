// The requests of `data push`: the file push and the table upload.
#include "client/client.h"
#include "codes/names.h"
#include "codes/try.h"
#include "data/workspace.h"
#include "transfer/push.h"

namespace transfer {
namespace {


// Used both for a missing file and for one that cannot be read; the two cases share the code and
// differ only in the `error` text.
codes::CliError TableFileError(const std::string& error, const std::string& source) {
  jsonv::Object d;
  d.set("error", error);
  d.set("source", source);
  return codes::New(codes::kPushTableFileNotFound, jsonv::Value(std::move(d)));
}

}  // namespace

tl::expected<PushEntries, codes::CliError> PreparePush(std::string_view source, std::string_view user,
                                                       std::string_view dest) {
  // Both checks come before collecting, so no folder is walked for a push that would be refused
  // anyway. When source and destination are both wrong, the source error is the one returned.
  VORN_TRY_ASSIGN(auto sources, CheckPushSources(source, user));
  VORN_TRY(CheckPushDestination(dest));
  return CollectPushEntries(sources);
}

tl::expected<PushedFiles, codes::CliError> Push(client::Client& http, const PushEntries& entries,
                                                const PushTarget& where) {
  // Checked before the workspace is fetched, so a bad folder name costs no request.
  VORN_TRY(CheckDestinationFolderNames(where.dest));
  VORN_TRY_ASSIGN(auto workspace, data::FetchWorkspace({}, http, where.project));
  auto it = workspace.env.find(kWorkUserPathKey);
  if (it == workspace.env.end() || it->second.empty()) {
    return tl::unexpected(
        codes::New(codes::kTaskRunFailed, codes::ErrorDetail("get_workspace 返回 VORN_WORK_USER_PATH 为空")));
  }
  const std::string storage = FillEnvTemplate(it->second, where.project, where.user);
  PushedFiles out;
  // The user must be the one the sources were checked against. With another name the prefix would
  // not be found and the cluster paths would be sent as they are.
  out.paths = RewriteToStorage(entries.paths, PersonalPrefix(where.user), storage);
  VORN_TRY_ASSIGN(auto resp, http.Do(client::WithModule({}, "data"), "POST", kPushFilesPath,
                                     {client::WithBody(PushFilesBody(out.paths, where.project, where.dest, where.zone)),
                                      client::WithDomain()}));
  out.message = std::move(resp.Msg);
  return out;
}

tl::expected<PushedTable, codes::CliError> PushTable(client::Client& http, const std::string& source,
                                                     const std::string& dest, const std::string& project) {
  // Existence is tested before the comma, so "a.csv,b.csv" is reported as missing unless a file of
  // exactly that name exists.
  if (!LocalPathExists(source)) return tl::unexpected(TableFileError("文件不存在 " + source, source));
  PushedTable out;
  out.name = dest.empty() ? TableNameFromSource(source) : dest;
  if (source.find(',') != std::string::npos) {
    return tl::unexpected(codes::New(codes::kInvalidInput, codes::ErrorDetail("一次只能上传一个表格")));
  }
  // A name derived from the source is held to the same limit as one given by the caller.
  VORN_TRY(ValidateTableName(out.name));
  auto form = BuildPushTableMultipart(source, out.name, project);
  if (!form) return tl::unexpected(TableFileError("读取表格失败: " + form.error(), source));

  // The form is a pair of body and content type, so `second` goes first here. The body is moved,
  // not copied, since it holds the whole file.
  VORN_TRY_ASSIGN(auto resp,
                  http.Do(client::WithModule({}, "data"), "POST", kPushTablePath,
                          {client::WithRawBody(form->second, std::move(form->first)), client::WithDomain()}));
  out.message = resp.Msg.empty() ? "上传成功" : resp.Msg;
  return out;
}

}  // namespace transfer
