// vorn data download --type ossutil|tosutil|obsutil|aws|mount. ossutil runs
// the platform's command line through the local tool (src/transfer/
// tool_download), echoing the tool's lines on standard error; the other
// tools get the platform's command printed for the user to run; mount is not
// available and says so in its envelope.
#include <ostream>

#include "cmd/data/download.h"
#include "codes/names.h"
#include "codes/try.h"
#include "config/config.h"
#include "output/width.h"
#include "transfer/tool_download.h"

namespace cmd {
namespace {

jsonv::Object Base(std::string_view status, const DownloadInput& in) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("status", std::string(status));
  o.set("type", in.type);
  o.set("target", in.target);
  o.set("total_count", jsonv::Value(static_cast<long long>(in.paths.size())));
  return o;
}

RunResult DownloadOssutil(const Run& run, const DownloadInput& in) {
  config::Config* cfg = run.ctx.config.get();
  const auto configured = cfg->Tools.find("ossutil");
  transfer::Ossutil tool(configured == cfg->Tools.end() ? std::string() : configured->second);
  transfer::Downloader downloader(cfg, *run.ctx.client, tool);
  std::ostream& err = run.ctx.err();
  // The tool's own lines, which may repeat what the server sent: each one
  // cleaned to one safe line.
  const auto echo = [&err](std::string_view line) {
    err << "  " << text::SanitizeText(line, text::Keep::Line) << "\n";
    err.flush();
  };
  VORN_TRY(downloader.Download(in.paths, in.target, echo, run.ctx.stop));
  return Emit(run, jsonv::Value(Base("ok", in)),
              {output::WithExitCode(0), output::WithMessage("downloaded " + std::to_string(in.paths.size()) +
                                                            " object(s) via ossutil to " + in.target)});
}

// A folder the platform made (non-empty systemType).
bool IsSystemFolderForTools(const data::MetaQueryRecord& rec) { return rec.DataType.value == 1 && !rec.SystemType.empty(); }

RunResult PrintToolCommand(const Run& run, const DownloadInput& in) {
  config::Config* cfg = run.ctx.config.get();
  auto metas = transfer::ResolveDownloadMetas(cfg, *run.ctx.client, in.paths);
  jsonv::Array files;
  for (size_t i = 0; i < in.paths.size(); ++i) {
    const auto& rec = metas.records[i];
    if (!rec) continue;
    if (IsSystemFolderForTools(*rec)) metas.items.push_back(transfer::ValidationItem(in.paths[i], codes::kDownloadItemToolSystemFolder));
    files.push_back(rec->ToJSON());
  }
  if (!metas.items.empty()) return EmitDownloadValidationFailed(run, in.type, in.target, in.paths.size(), metas.items);

  VORN_TRY_ASSIGN(auto answer, transfer::RequestToolCommand(cfg, *run.ctx.client, std::move(files)));
  auto command = transfer::ReadToolCommand(answer);
  if (!command) {
    return tl::unexpected(Fail(codes::kSystemError, "unmarshal " + in.type + " download cmd response: " + command.error()));
  }
  if (command->empty()) {
    return tl::unexpected(Fail(codes::kDownloadEmptyCommand, "server returned empty " + in.type + " download command"));
  }
  jsonv::Object o = Base("command_generated", in);
  o.set("command_type", "shell");
  o.set("command", *command);
  o.set("execute_hint", "请在已安装并配置 " + in.type + " 的终端中执行上述命令");
  return Emit(run, jsonv::Value(std::move(o)),
              {output::WithExitCode(0), output::WithMessage("下载命令已生成"), output::WithTable(output::UncutKVTable())});
}

}  // namespace

RunResult DownloadViaTool(const Run& run, const DownloadInput& in) {
  if (in.type == "ossutil") return DownloadOssutil(run, in);
  return PrintToolCommand(run, in);
}

RunResult DownloadMount(const Run& run, const DownloadInput&) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("status", "not_implemented");
  o.set("type", "mount");
  return Emit(run, jsonv::Value(std::move(o)),
              {output::WithExitCode(7), output::WithError(codes::New(codes::kDownloadMountUnavailable)),
               output::WithMessage("挂盘下载申请暂未实现，请联系平台支持")});
}

}  // namespace cmd
