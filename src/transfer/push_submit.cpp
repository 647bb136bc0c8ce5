// The requests of `data push`: the file push and the table upload.
#include "client/client.h"
#include "codes/names.h"
#include "data/workspace.h"
#include "transfer/push.h"

namespace transfer {
namespace {

constexpr int kInvalidArgs = 2;
constexpr int kTableFileNotFound = 16011;

codes::CliError TableFileError(const std::string& error, const std::string& source) {
  jsonv::Object d;
  d.set("error", error);
  d.set("source", source);
  return codes::New(kTableFileNotFound, jsonv::Value(std::move(d)));
}

}  // namespace

tl::expected<PushEntries, codes::CliError> PreparePush(std::string_view source, std::string_view user,
                                                       std::string_view dest) {
  auto sources = CheckPushSources(source, user);
  if (!sources) return tl::unexpected(std::move(sources.error()));
  if (auto ok = CheckPushDestination(dest); !ok) return tl::unexpected(std::move(ok.error()));
  return CollectPushEntries(*sources);
}

tl::expected<PushedFiles, codes::CliError> Push(client::Client& http, const PushEntries& entries,
                                                const PushTarget& where) {
  if (auto ok = CheckDestinationFolderNames(where.dest); !ok) return tl::unexpected(std::move(ok.error()));
  auto workspace = data::FetchWorkspace({}, http, where.project);
  if (!workspace) return tl::unexpected(std::move(workspace.error()));
  auto it = workspace->env.find(kWorkUserPathKey);
  if (it == workspace->env.end() || it->second.empty()) {
    return tl::unexpected(
        codes::New(codes::kTaskRunFailed, codes::ErrorDetail("get_workspace 返回 VORN_WORK_USER_PATH 为空")));
  }
  const std::string storage = FillEnvTemplate(it->second, where.project, where.user);
  PushedFiles out;
  out.paths = RewriteToStorage(entries.paths, PersonalPrefix(where.user), storage);
  auto resp = http.Do(client::WithModule({}, "data"), "POST", kPushFilesPath,
                      {client::WithBody(PushFilesBody(out.paths, where.project, where.dest, where.zone)),
                       client::WithDomain()});
  if (!resp) return tl::unexpected(std::move(resp.error()));
  out.message = std::move(resp->Msg);
  return out;
}

tl::expected<PushedTable, codes::CliError> PushTable(client::Client& http, const std::string& source,
                                                     const std::string& dest, const std::string& project) {
  if (!LocalPathExists(source)) return tl::unexpected(TableFileError("文件不存在 " + source, source));
  PushedTable out;
  out.name = dest.empty() ? TableNameFromSource(source) : dest;
  if (source.find(',') != std::string::npos) {
    return tl::unexpected(codes::New(kInvalidArgs, codes::ErrorDetail("一次只能上传一个表格")));
  }
  if (auto ok = ValidateTableName(out.name); !ok) return tl::unexpected(std::move(ok.error()));
  auto form = BuildPushTableMultipart(source, out.name, project);
  if (!form) return tl::unexpected(TableFileError("读取表格失败: " + form.error(), source));

  auto resp = http.Do(client::WithModule({}, "data"), "POST", kPushTablePath,
                      {client::WithRawBody(form->second, std::move(form->first)), client::WithDomain()});
  if (!resp) return tl::unexpected(std::move(resp.error()));
  out.message = resp->Msg.empty() ? "上传成功" : resp->Msg;
  return out;
}

}  // namespace transfer
