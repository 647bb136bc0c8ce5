// The result envelopes of `vorn data upload` and the input rules its modes share.
#include "cmd/data/upload.h"

#include "codes/names.h"
#include "config/config.h"
#include "data/path.h"
#include "text/text_util.h"
#include "transfer/copy_move.h"

namespace cmd {
namespace {

// Starts every upload envelope, so success and failure results share the same first four members.
// Callers add their own members afterwards.
jsonv::Object Payload(std::string_view status, std::string_view mode, const std::string& target, int64_t total) {
  jsonv::Object p;
  p.set("status", std::string(status));
  p.set("cluster_mode", std::string(mode));
  p.set("target", target);
  p.set("total_count", static_cast<long long>(total));
  return p;
}

}  // namespace

std::vector<std::string> SplitUploadPaths(const std::string& path) { return text::SplitCommaValues({path}); }

tl::expected<std::string, codes::CliError> UploadTarget(const Run& run, const std::string& given) {
  // The default is filled in before the check, and the error below carries the resolved target, so
  // a user who gave none still sees which directory was refused.
  const std::string target = given.empty() ? data::CurrentDataDir(run.ctx.config->DataCwd) : given;
  if (!transfer::TargetUnderFiles(target)) {
    jsonv::Object d;
    d.set("error", "target must start with /Files");
    d.set("target", target);
    return tl::unexpected(codes::New(codes::kUploadTargetOutsideFiles, jsonv::Value(std::move(d))));
  }
  return target;
}

RunResult EmitSyncUploadSuccess(const Run& run, std::string_view mode, const std::string& target, jsonv::Array items,
                                const std::string& message) {
  // The count has to be taken before items is moved away in the call to Emit.
  const auto n = static_cast<int64_t>(items.size());
  jsonv::Object payload = Payload("completed", mode, target, n);
  // This copies the array, because the same items are needed again as the records of the NDJSON
  // form. Moving it here would leave those records without their content.
  payload.set("items", jsonv::Value(items));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(0), output::WithMessage(message), output::WithRecords(jsonv::Value(std::move(items))),
               output::WithSummary(n, n, 0)});
}

// The failed list must not be empty, since its first element is read for the error code. Both
// cluster modes call this only after finding at least one refusal.
RunResult EmitUploadValidationFailed(const Run& run, std::string_view mode, const std::string& target,
                                     const std::vector<transfer::UploadFailedItem>& failed, int64_t total,
                                     int64_t passed, const jsonv::Object& extra) {
  const bool batch = failed.size() > 1;
  // A single refusal keeps its own code, so the user gets the specific reason. Two or more share
  // the batch code, and the separate reasons are found in failed_items.
  const int code = batch ? codes::kUploadBatchRefused : failed.front().business_code;
  codes::CliError err = codes::New(code);
  std::string message = err.entry.msg_zh;
  std::string hint = err.entry.hint_zh;
  // Only the other mode replaces the texts that came with the code. For batch_import the code's
  // own message and hint stay.
  if (mode == "other") {
    message = batch ? "集群文件批量上传校验失败" : "集群文件上传校验失败";
    hint = "请根据失败明细检查集群文件路径是否存在、账号是否有读取权限。";
  }

  jsonv::Array items;
  for (const auto& f : failed) items.push_back(f.ToJSON());
  jsonv::Object payload = Payload("validation_failed", mode, target, total);
  payload.set("passed_count", static_cast<long long>(passed));
  payload.set("failed_count", static_cast<long long>(failed.size()));
  payload.set("failed_items", jsonv::Value(std::move(items)));
  // Extra members come last, after the counts and the failed items. The batch import uses this to
  // add its file_name.
  for (const auto& [key, value] : extra.members()) payload.set(key, value);

  // The same (Chinese) texts whatever the language.
  err.entry.msg_zh = err.entry.msg_en = message;
  err.entry.hint_zh = err.entry.hint_en = hint;
  // The error's data and the result both hold the payload, so it is copied here and moved only in
  // the next statement.
  err.data = jsonv::Value(payload);
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(2), output::WithMessage(batch ? "批量上传失败" : "文件上传失败"),
               output::WithError(std::move(err))});
}

// Lists every file with its own status, whether or not others failed, so a user can tell from the
// items which ones to send again.
RunResult EmitLocalUploadResult(const Run& run, std::string_view mode, const std::string& target,
                                const std::vector<UploadedFile>& files) {
  jsonv::Array items;
  int64_t failed = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    jsonv::Object item;
    item.set("item_index", static_cast<long long>(i + 1));
    item.set("file_name", files[i].file_name);
    item.set("status", files[i].flag ? "uploaded" : "failed");
    items.emplace_back(std::move(item));
    failed += files[i].flag ? 0 : 1;
  }
  // With no failure the shared success envelope is used, and an empty list of files also ends here
  // with a total of 0. With 3 files and 1 failure, the code below reports total_count 3, exit code
  // 1 and a message that starts with 1.
  if (failed < 1) return EmitSyncUploadSuccess(run, mode, target, std::move(items), "本地文件上传成功");
  jsonv::Object payload = Payload("failed", mode, target, static_cast<int64_t>(files.size()));
  payload.set("items", jsonv::Value(std::move(items)));
  return Emit(run, jsonv::Value(std::move(payload)),
              {output::WithExitCode(1), output::WithMessage(std::to_string(failed) + "个文件上传失败!")});
}

}  // namespace cmd
