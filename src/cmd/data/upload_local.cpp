// The local-file modes of `vorn data upload`: the paths and target handed to
// the transfer (src/transfer/uploader.h), its result turned into the envelope.
#include <functional>
#include <ostream>

#include "client/client.h"
#include "cmd/data/upload.h"
#include "codes/names.h"
#include "codes/try.h"
#include "transfer/uploader.h"

namespace cmd {
namespace {

using Files = tl::expected<std::vector<UploadedFile>, codes::CliError>;
using Transfer = std::function<Files(transfer::Uploader& up, const std::vector<std::string>& paths,
                                     const std::string& target_dir)>;

// The files of a transfer's result (web or object store), in order.
template <class Result>
Files FilesOf(tl::expected<Result, codes::CliError> r) {
  VORN_TRY_ASSIGN(Result result, std::move(r));
  std::vector<UploadedFile> out;
  for (auto& f : result.files) out.push_back({std::move(f.file_name), f.flag});
  return out;
}

RunResult RunLocalUpload(const Run& run, const UploadInput& in, std::string_view mode, const char* no_path_error,
                         transfer::OssHooks hooks, const Transfer& send) {
  if (in.path.empty()) return tl::unexpected(Fail(codes::kUploadNoRows, no_path_error));
  const std::vector<std::string> paths = SplitUploadPaths(in.path);
  if (paths.empty()) return tl::unexpected(Fail(codes::kUploadNoRows, "rows 不能为空"));
  VORN_TRY_ASSIGN(const std::string target, UploadTarget(run, in.target));

  std::string target_dir = target;
  if (target_dir.ends_with('/')) target_dir.pop_back();
  transfer::Uploader up(run.ctx.config.get(), *run.ctx.client, std::move(hooks));
  auto files = send(up, paths, target_dir);
  if (!files) {
    // The transfer's own code survives only in the text.
    jsonv::Object d;
    d.set("error", files.error().Error());
    d.set("target", target);
    return tl::unexpected(codes::New(codes::kUploadFailed, jsonv::Value(std::move(d))));
  }
  return EmitLocalUploadResult(run, mode, target, *files);
}

}  // namespace

RunResult RunUploadWeb(const Run& run, const UploadInput& in) {
  return RunLocalUpload(run, in, "web", "web 模式请使用 --path 传入本地文件路径（多个用逗号分隔）", {},
                        [](transfer::Uploader& up, const std::vector<std::string>& paths, const std::string& dir) {
                          return FilesOf(up.UploadWeb(paths, dir));
                        });
}

RunResult RunUploadOSS(const Run& run, const UploadInput& in) {
  transfer::OssHooks hooks;
  // Progress lines of large files, before the envelope on standard output.
  hooks.progress = [&err = run.ctx.err()](const std::string& line) { err << line << std::flush; };
  return RunLocalUpload(run, in, "oss", "oss 模式请使用 --path 传入本地文件路径（多个用逗号分隔）", std::move(hooks),
                        [](transfer::Uploader& up, const std::vector<std::string>& paths, const std::string& dir) {
                          return FilesOf(up.UploadViaOSS(paths, dir));
                        });
}

}  // namespace cmd
