// vorn data download --type raysync: the batch checks, the relay transfer
// (src/transfer/raysync), then the state of the files: reported as it is
// (client mode, or nothing on the relay yet) or with the command that fetches
// the files already there (command mode).
#include "cmd/data/download.h"
#include "codes/names.h"
#include "codes/try.h"
#include "transfer/raysync.h"

namespace cmd {
namespace {

// Downloads through the raysync relay in two phases: check the whole batch, then start the
// transfer and report how far it has come. The files are counted as ready or pending, and those
// counts together with the mode choose one of four answers: transferring, command generated,
// downloading or partially downloading. A command covers only files that are ready, so a user with
// pending files has to run the download again later.
constexpr const char* kTransferringHint =
    "文件正在传输至镭速中转站过程中，传输进度请在下载页面查看；若传输完成，需要用户再次手动执行 CLI 命令才能下载到本地";
constexpr const char* kPartialHint =
    "仅已传输完成的文件会立即下载到本地，传输进度请在操作界面查看；其余待传输文件需在传输完成后再次执行 CLI 下载命令";

jsonv::Value Count(size_t n) { return jsonv::Value(static_cast<long long>(n)); }

// The keys shared by the four answers. total_count is the number of requested paths, while the
// ready and pending counts come from the relay's file list, so they need not add up to it.
jsonv::Object Base(std::string_view status, const DownloadInput& in) {
  jsonv::Object o = jsonv::Object::Map();
  o.set("status", std::string(status));
  o.set("type", "raysync");
  o.set("target", in.target);
  o.set("total_count", Count(in.paths.size()));
  return o;
}

// The table option is added only when a table function was given; an empty one leaves the output's
// default in place.
RunResult EmitState(const Run& run, jsonv::Object payload, std::string message, output::TableFunc table = {}) {
  std::vector<output::Option> opts{output::WithExitCode(0), output::WithMessage(std::move(message))};
  if (table) opts.push_back(output::WithTable(std::move(table)));
  return Emit(run, jsonv::Value(std::move(payload)), std::move(opts));
}

// Requests the command for the ready files alone, under the task that the transfer returned.
RunResult EmitRaysyncCommand(const Run& run, const DownloadInput& in, const transfer::RaysyncTransfer& transfer,
                             size_t ready, size_t pending) {
  std::vector<transfer::RaysyncFileStatus> ready_files;
  for (const auto& f : transfer.files) {
    if (f.Ready()) ready_files.push_back(f);
  }
  VORN_TRY_ASSIGN(auto command, transfer::RequestRaysyncCommand(run.ctx.config.get(), *run.ctx.client, transfer.task_id,
                                                                in.target, ready_files));
  jsonv::Object o = Base("command_generated", in);
  o.set("download_mode", "command");
  o.set("command_type", command.command_type);
  o.set("command", command.command);
  o.set("execute_hint", "请在已安装并配置 Raysync 工具的终端中执行上述命令");
  // The counts appear only when something is left to wait for: with two of three files ready they
  // are 2 and 1, and with all three ready both keys are absent.
  if (pending > 0) {
    o.set("ready_count", Count(ready));
    o.set("pending_count", Count(pending));
  }
  return EmitState(run, std::move(o), "镭速下载命令已生成", output::UncutKVTable());
}

}  // namespace

RunResult DownloadRaysync(const Run& run, const DownloadInput& in) {
  config::Config* cfg = run.ctx.config.get();
  auto metas = transfer::ResolveDownloadMetas(cfg, *run.ctx.client, in.paths);
  std::vector<data::MetaQueryRecord> records;
  for (size_t i = 0; i < in.paths.size(); ++i) {
    // Records are matched to paths by index, so both lists must keep the same order. A path
    // without a record is skipped.
    const auto& rec = metas.records[i];
    if (!rec) continue;
    // The loop goes on after a refused file so that the answer names every such file at once. Its
    // record is still collected, but a single item rejects the whole batch before the records are
    // used.
    if (transfer::IsFastqOrBamFile(rec->Name)) {
      metas.items.push_back(transfer::ValidationItem(in.paths[i], codes::kDownloadItemRaysyncFastqBam));
    }
    records.push_back(*rec);
  }
  if (!metas.items.empty()) return EmitDownloadValidationFailed(run, "raysync", in.target, in.paths.size(), metas.items);

  VORN_TRY_ASSIGN(auto transfer, transfer::StartRaysyncTransfer(cfg, *run.ctx.client, records, in.target));
  size_t ready = 0;
  for (const auto& f : transfer.files) ready += f.Ready() ? 1 : 0;
  const size_t pending = transfer.files.size() - ready;

  // With nothing ready there is nothing to fetch in either mode, so this test comes before the
  // mode is looked at.
  if (ready == 0 && pending > 0) {
    jsonv::Object o = Base("transferring", in);
    o.set("task_id", transfer.task_id);
    o.set("operation_record_hint", kTransferringHint);
    return EmitState(run, std::move(o), "已提交镭速传输任务");
  }
  if (in.mode == "command") return EmitRaysyncCommand(run, in, transfer, ready, pending);
  // Client mode from here on: no pending files means a full download, otherwise the partial answer
  // below gives both counts.
  if (pending == 0) {
    jsonv::Object o = Base("downloading", in);
    o.set("download_mode", "client");
    o.set("operation_record_hint", "传输进度请在操作界面查看");
    return EmitState(run, std::move(o), "文件正在下载至本地过程中");
  }
  jsonv::Object o = Base("partial_downloading", in);
  o.set("download_mode", "client");
  o.set("ready_count", Count(ready));
  o.set("pending_count", Count(pending));
  o.set("operation_record_hint", kPartialHint);
  return EmitState(run, std::move(o), "部分文件正在下载至本地过程中");
}

}  // namespace cmd
